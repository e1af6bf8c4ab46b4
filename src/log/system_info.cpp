#include "log/log_file_impl.h"

// Not built yet: new files start without the banner and a null text writes nothing.
void LogFileImpl::WriteSystemInfo() {}
void LogFileImpl::WriteProcessorInfo() {}
void LogFileImpl::WriteMemoryStatus() {}
void LogFileImpl::WriteOsInfo() {}
void LogFileImpl::WriteScreenMetrics() {}
void LogFileImpl::WriteLanguage() {}
void LogFileImpl::GetDisplayCardInfo() {}
