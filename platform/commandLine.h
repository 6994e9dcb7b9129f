#pragma once
// What a program's main() needs from the system: its arguments as UTF-8 and
// a terminal that shows UTF-8 output as text.

#include <string>
#include <vector>

namespace shopmover {

// The arguments of the running program, its own name first, in UTF-8. Windows
// hands main() the arguments in the ANSI code page, which cannot hold every
// Chinese name, so they are read again from the wide command line there;
// elsewhere they are `argv` as it is.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Makes the console show the UTF-8 bytes the program writes as text (on
// Windows it reads them in the console's own code page otherwise); nothing
// elsewhere. Call once at start.
void useUtf8Terminal();

}  // namespace shopmover
