// A refusal of a call: its identifier, by which a caller's try/catch can tell
// it from the others, and its message, raised as the text itself (never read
// as a format). Shared by both plug-ins' entry points.
#ifndef STACKWARP_HOST_REFUSAL_H
#define STACKWARP_HOST_REFUSAL_H

#include "mex_host.h"

namespace stackwarp {

struct Refusal {
    const char *identifier;
    const char *message;
};

[[noreturn]] inline void refuse(const Refusal &refusal) {
    mexErrMsgIdAndTxt(refusal.identifier, "%s", refusal.message);
}

}  // namespace stackwarp

#endif
