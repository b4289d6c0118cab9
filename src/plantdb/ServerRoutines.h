#pragma once

namespace db {
class Engine;
}

namespace plantdb {

// The ERP's server packages that the module calls, as routines and package
// variables of the embedded engine. Each session (engine) gets its own
// package state, as an Oracle session would.
class ServerRoutines {
public:
    // Registers every routine and package variable on the engine. Call once
    // per engine, before any statement that names them is prepared.
    static void install(db::Engine &engine);
};

} // namespace plantdb
