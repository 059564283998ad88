#pragma once

#include "server/RequestContext.h"
#include "server/StandInServer.h"

namespace operatorstub {

// The answer of a change handler's road that changed nothing (a refusal before any change, or an answer from what is
// kept already): the store does not keep its request, since answering it again would change nothing.
inline Reply unchanged(Reply reply)
{
    RequestContext::changedNothing();
    return reply;
}

}
