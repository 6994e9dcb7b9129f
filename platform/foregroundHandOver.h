#pragma once
// Windows lets a process bring its window to the front only when the user
// is working with it; a program just started by the user may hand that
// right on to another process, as a second start does to the running window.

namespace shopmover {

// Lets any other process bring its window to the front once (nothing
// elsewhere: other systems do not restrict it).
void letAnotherProcessComeForward();

}  // namespace shopmover
