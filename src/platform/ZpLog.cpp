#include "platform/ZpLog.h"

#include "platform/Settings.h"

bool ZpLogEnabled(int level)
{
    return level <= kZpLogError || Settings::Trace();
}

void Zp_Write_Log(int level, const char* function, const char* format, ...)
{
    if (!ZpLogEnabled(level))
        return;
    va_list values;
    va_start(values, format);
    LogWrite(stderr, [&] {
        std::string line =
            LogPrintTime() + LogPrintPid() + Format("[%d] %s: ", level, function) + FormatV(format, values);
        return line.back() == '\n' ? line : line + '\n';
    });
    va_end(values);
}
