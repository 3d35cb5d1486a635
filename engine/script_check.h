// "tessark --check": reads script.txt of a data folder and checks it without
// a window, printing each finding in the compiler convention
//
//   script.txt:LINE:COLUMN: error|warning: message
//   LINE | the source line
//        |     ^ under the column
//
// on standard output. Errors: syntax and arity errors; a scene statement
// whose command name holds none of its class's command words, or that gives
// more or fewer values than its command reads; a class name that "new",
// "delete" or "status" does not know; a "load" or sky box name with no file
// in the data folder. Warnings: a command name that holds a command word
// inside a longer word (it runs as that word), and a block comment that the
// end of the file closes. The words and their value counts are the
// dispatcher's own tables.
#pragma once

// Checks `dataFolder` + "script.txt" (the folder ends in "/"). Returns the
// exit status: 0 without errors, 1 with errors or without a script.
int checkScript(const char* dataFolder);
