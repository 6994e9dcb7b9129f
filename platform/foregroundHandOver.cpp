#include "platform/foregroundHandOver.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace shopmover {

void letAnotherProcessComeForward() {
#ifdef _WIN32
  AllowSetForegroundWindow(ASFW_ANY);
#endif
}

}  // namespace shopmover
