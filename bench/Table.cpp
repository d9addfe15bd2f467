#include "Table.h"

#include "platform/Log.h"

#include <unistd.h>

#include <stdexcept>

namespace {

std::string Amount(double value, const char* unit)
{
    return Format(value >= 1000 ? "%.0f %s" : "%.3g %s", value, unit);
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

Table::Table() : m_pOut(fdopen(dup(STDOUT_FILENO), "w"))
{
    if (!m_pOut || !std::freopen("/dev/null", "w", stdout))
        throw std::runtime_error("standard output cannot be redirected");
    Print("Figure", "Measured", "Target", "");
}

Table::~Table()
{
    std::fclose(m_pOut);
}

void Table::AtMost(const std::string& figure, double value, double target, const char* unit)
{
    Print(figure, Amount(value, unit), "<= " + Amount(target, unit), Verdict(value <= target));
}

void Table::AtLeast(const std::string& figure, double value, double target, const char* unit)
{
    Print(figure, Amount(value, unit), ">= " + Amount(target, unit), Verdict(value >= target));
}

void Table::Report(const std::string& figure, double value, const char* unit)
{
    Print(figure, Amount(value, unit), "", "");
}

void Table::Print(const std::string& figure, const std::string& value, const std::string& target, const char* verdict)
{
    std::fprintf(m_pOut, "%-64s %-18s %-20s %s\n", figure.c_str(), value.c_str(), target.c_str(), verdict);
    std::fflush(m_pOut);
}
