// Function, source file and line for walked frames, from the debug
// information of the modules' files (DWARF in the PE file or in its split
// .debug file, found beside it or in a symbol store and checked by
// ModuleFiles, or a PDB beside it). Natively this runs
// llvm-symbolizer (one process per module, with --relative-address, so the
// module offset is what it is asked); qklog.exe has no reader of its own and
// keeps the export names.
#pragma once

#include "readers/dump/dump_analysis.h"
#include "readers/dump/module_files.h"

// Fills function, function offset where known, file and line of every frame
// whose module file is at hand and whose debug information names it.
void AddSourceNames(DumpAnalysis* analysis, ModuleFiles* modules);
