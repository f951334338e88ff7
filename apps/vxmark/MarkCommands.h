#pragma once
// The marking commands of vxmark, registered in the table of main.cpp.
#include "CommandContext.h"

//! vxmark mark DOC [options]: marks a document N times on the board.
int cmdMark(const QStringList& arguments);
//! vxmark preview DOC [options]: the red light over the document's field.
int cmdPreview(const QStringList& arguments);
//! vxmark test-print DOC | --path POINTS [options]: one test mark outside a run.
int cmdTestPrint(const QStringList& arguments);
