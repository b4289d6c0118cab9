#pragma once

class QTextStream;

// `producao --version`: the release and the plant schema version this
// program creates and runs on.
void printVersion(QTextStream &out);
