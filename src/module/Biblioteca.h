#pragma once

class TF_ProducaoAutomatizada;

// The library's life cycle, behind the three exported entry points.
namespace Biblioteca {

// Load sequence: creates the module-wide objects. Idempotent.
void InicializaBiblioteca();
bool inicializada();

// `handle` is the host's open db::Engine, not owned by the module.
void DBSync(void *handle);
void Ex_F_ProducaoAutomatizada(bool modal);
void ExibeProducaoAutomatizada(TF_ProducaoAutomatizada *form, bool modal);
void LibExit();

} // namespace Biblioteca
