#pragma once
// What every vxmark command is: a function of its arguments (those after the
// command's name) that writes to stdout/stderr and answers an exit code.
#include <QStringList>

namespace VxMark {

enum ExitCode {
    ExitOk = 0,
    ExitFailure = 1,  //!< the command ran but failed (bad input data, refused by the board ...)
    ExitUsage = 2     //!< wrong command line
};

} // namespace VxMark

//! A command's entry point; registered in the table of main.cpp.
using CommandFunction = int (*)(const QStringList& arguments);
