#include "commands.h"
int LogStatsCommand(const Args&) { return 2; }
int AsfListCommand(const Args&) { return 2; }
int XmpShowCommand(const Args&) { return 2; }
int XmpWriteCommand(const Args&) { return 2; }
int XmpInjectCommand(const Args&) { return 2; }
int Md5Command(const Args&) { return 2; }
int Base64Command(const Args&) { return 2; }
int XmlCheckCommand(const Args&) { return 2; }
