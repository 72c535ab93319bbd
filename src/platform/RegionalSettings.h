#pragma once

// The regional settings the program runs under, whatever the desktop's are: the German
// number and date texts that the clerk reads and types (the default QLocale), and the C
// library's numbers in the C locale. Qt's application object hands the environment's locale
// to the C library, and a German LC_NUMERIC would make every strtod and printf of a number
// read and write a decimal comma; the program's own conversions do not depend on it, and
// code it calls (Qt, SQLite, other libraries) then does not either.
// Call it right after the application object is made, in every executable.
void UseProgramRegionalSettings();
