#include "readers/pipeline/frame_source_names.h"

// qklog.exe names frames by their modules' exports only (see the header).
void AddSourceNames(DumpAnalysis*, ModuleFiles*) {}
