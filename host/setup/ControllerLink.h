#pragma once

#include "PlantSetup.h"

#include <QString>

// How a workstation reaches a line's conveyor controller, as the worker
// decides it from the line's supplier (matched exactly: any other text,
// another spelling included, makes a reader-and-scale line).
namespace setup {

struct ControllerLink {
    enum class Kind {
        ReaderAndScale, // no controller: a serial reader and the station's scale
        Connects,       // "Aplipack": the station connects to the controller
        Listens,        // "Torfresma": the controller connects to the station
        Tags,           // "Asuan": the station's tag server
    };
    Kind kind = Kind::ReaderAndScale;
    QString host; // Connects: the controller's address; Listens: the listening address
    std::optional<int> port;

    // The supplier's kind as the worker takes it ("Torfresma", "reader and scale").
    QString kindText() const;
    // The endpoint: "10.0.0.5:9101", "*:9102", or empty.
    QString endpoint() const;
    // What the station does: "connects", "listens", "tag client", "-".
    QString role() const;
};

// The line's link; listenAddress is the settings' controllers/listen_address
// (empty: every address).
ControllerLink controllerLink(const LineSetup &line, const QString &listenAddress);

} // namespace setup
