#pragma once

class QWidget;

// The console's "Tabela de Erros PLC/ERP" button: reopens the error-code
// statement and shows its report in a new preview, released when it closes.
// The report's state (the logo read once) lives with `console`.
void ExibeTabelaErros(QWidget *console);
