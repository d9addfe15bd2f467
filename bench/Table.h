// The table of figures. It keeps the process's standard output for itself and sends the library's to the null device.
#pragma once

#include <cstdio>
#include <string>

class Table {
public:
    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void AtMost(const std::string& figure, double value, double target, const char* unit);
    void AtLeast(const std::string& figure, double value, double target, const char* unit);
    /// A figure without a target.
    void Report(const std::string& figure, double value, const char* unit);

private:
    void Print(const std::string& figure, const std::string& value, const std::string& target, const char* verdict);

    std::FILE* m_pOut;
};
