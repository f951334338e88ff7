#pragma once
// The commands of vxmark, one source file each (Cmd<Name>.cpp), registered
// in the table of main.cpp. Each takes the arguments after its name and
// answers 0 (done), 1 (failed) or 2 (wrong command line).
#include "CommandContext.h"

//! vxmark board: the board configuration, state and statistics.
int cmdBoard(const QStringList& arguments);
//! vxmark crash unpack LOG [OUT] | info LOG: the packed crash logs of the marking API.
int cmdCrash(const QStringList& arguments);
//! vxmark flat dump FILE: a readable listing of flat print data.
int cmdFlat(const QStringList& arguments);
//! vxmark history export|find|info|check: the history database files.
int cmdHistory(const QStringList& arguments);
