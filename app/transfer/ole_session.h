// OLE (COM in a single-threaded apartment, plus drag and drop and the OLE
// clipboard) for the main thread while the program runs. Sessions are
// counted: the first one initialises OLE, the last one to end uninitialises
// it, so nested owners (the program, a test around it) initialise it once.
// Main thread only.
#pragma once

#include <windows.h>

namespace zq::app {

class OleSession {
public:
    OleSession();
    ~OleSession();
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

    // Whether OLE is up for this thread: OleInitialize worked for the
    // first session, and a session is open.
    static bool Active();
};

}  // namespace zq::app
