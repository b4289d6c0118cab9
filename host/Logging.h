#pragma once

#include <QString>

// How the program's messages reach whoever runs it. Under systemd (stderr is
// the journal's stream) each line starts with the journal's priority, <3>
// for an error up to <7> for debug, and carries no time of its own; anywhere
// else each line starts with the local time and the level. Both name the
// line the process runs, once it is known, and the message's category, so
// that a status text, a diagnostic and an error are told apart.
//
// Categories (QT_LOGGING_RULES picks them, and overrides the verbosity):
//   producao.line.status   the status texts the console shows ("info")
//   producao.line.monitor  the worker's diagnostics ("info")
//   producao.worker.*, producao.labels.*, producao.net.*  the subsystems
namespace logging {

enum class Verbosity {
    Quiet,   // warnings and errors only
    Normal,  // and status texts and notices (info)
    Verbose, // and the subsystems' debug messages
};

// Installs the message handler and the filter of the verbosity; once, at
// start-up, before any thread logs.
void install(Verbosity verbosity);

// The line every later message names ("line 2").
void setLine(const QString &line);

// A command's failure, as "producao: <message>" on stderr: an error priority
// in the journal, no time stamp on a terminal (it is the command's answer).
void failure(const QString &message);

// A warning the command gives and goes on: "producao: warning: <message>".
void warning(const QString &message);

// stderr is the journal's stream: JOURNAL_STREAM names its device and inode.
bool toJournal();

} // namespace logging
