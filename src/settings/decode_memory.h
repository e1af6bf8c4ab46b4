// Where GetDecodeMemSize takes the number of logical processors from. The
// library asks GetSystemInfo; a test puts a count of its own in its place to
// see the estimate follow the count on whatever machine it runs.
#pragma once

using ProcessorCountSource = unsigned (*)();

// Makes GetDecodeMemSize take its processor count from `source`; null puts
// GetSystemInfo's count back. Returns the source that was in place. Not meant
// to be called while other threads estimate.
ProcessorCountSource SetProcessorCountSource(ProcessorCountSource source);
