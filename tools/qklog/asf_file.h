// An ASF file named on a command line: its layout, and what is wrong with it.
#pragma once

#include <string>

#include "xmp/asf_objects.h"

// Reads the layout of the ASF file at `path`; reports on stderr why it cannot
// (missing, a folder, unreadable, not ASF) and returns the exit code.
int ReadAsfFile(const std::string& path, AsfLayout* layout);

// Reports on stderr how the chain of objects breaks; false when it does.
bool ReportAsfChain(const std::string& path, const AsfLayout& layout);
