// Printing the book as aligned tables on a UTF-8 terminal.
#pragma once

#include <string>
#include <vector>

#include "RavuZaduve.h"

// GBK bytes as UTF-8 (bytes that are no GBK are kept).
std::string GbkToUtf8(const char* gbk);

// A table: a title, column heads and rows of cells (UTF-8); numeric columns align right.
class DemoTable {
public:
    DemoTable(std::string title, std::vector<std::string> heads, std::vector<bool> right);
    void Add(std::vector<std::string> row);
    void Print() const;

private:
    std::string title;
    std::vector<std::string> heads;
    std::vector<bool> right;
    std::vector<std::vector<std::string>> rows;
};

// The trader's book, copied out with the list operations a host uses.
void PrintBook(CRavuZaduve& trader);
// A price as the server writes it: no trailing zeros ("3500", "0.2").
std::string DemoPrice(double price);
