#include "app/transfer/ole_session.h"

#include <ole2.h>

namespace zq::app {
namespace {

int openSessions = 0;
HRESULT initResult = E_FAIL;

}  // namespace

OleSession::OleSession() {
    // A thread already in the multi-threaded apartment keeps it, and then
    // nothing of OLE's is there to be torn down later.
    if (openSessions++ == 0) initResult = OleInitialize(nullptr);
}

OleSession::~OleSession() {
    if (--openSessions == 0 && SUCCEEDED(initResult)) {
        OleUninitialize();
        initResult = E_FAIL;
    }
}

bool OleSession::Active() { return openSessions > 0 && SUCCEEDED(initResult); }

}  // namespace zq::app
