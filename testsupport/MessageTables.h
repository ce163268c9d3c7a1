// Every message number each engine can record, with its type and the number
// of parameters its own record carries: the evaluation and calibration
// message tables, followed by the numbers that the README lists under
// "Message numbers beyond the tables" (the README test keeps both lists
// equal). Tests and fuzz targets check results against these entries, so
// that a host whose catalogue follows the tables shows a true text.
//
// The calibration library lists 20000 to 20003 and 20005 twice: the routine's
// record with its parameters, then the export handler's record without any.
#pragma once
#include <cstddef>

namespace trel::testing {

struct MessageEntry {
    int number;
    int type;        // 0 warning, 1 error
    int parameters;  // how many parameters the recording routine gives
    bool beyondTables;
};

inline constexpr MessageEntry kEvaluationMessages[] = {
    {10000, 0, 0, false},  {10001, 0, 1, false},  {10002, 0, 6, false}, {10003, 0, 3, false},
    {10004, 0, 6, false},  {10005, 0, 1, false},  {10006, 0, 10, false}, {10007, 0, 2, false},
    {10008, 0, 1, false},  {10009, 0, 3, false},  {10010, 0, 1, false}, {10011, 0, 3, false},
    {10012, 0, 0, false},  {20000, 1, 1, false},  {20001, 1, 1, false}, {20002, 1, 0, false},
    {20003, 1, 0, false},  {20004, 1, 0, false},  {20005, 1, 0, false}, {20006, 1, 0, false},
    {20007, 1, 0, false},  {20008, 1, 1, false},
    // 20009 is always recorded, as a warning: the evaluation goes on with
    // the tangent base line (README).
    {20009, 0, 4, false},
    {20010, 1, 0, false},  {20011, 1, 0, false},  {20012, 1, 0, false}, {20013, 0, 2, false},
    {20014, 1, 0, false},  {20015, 1, 1, false},  {20016, 1, 0, false}, {20017, 1, 0, false},
    {30000, 1, 1, false},  {30001, 1, 0, false},
    // Beyond the table (README).
    {10013, 0, 1, true},   {20018, 1, 2, true},
};

inline constexpr MessageEntry kCalibrationMessages[] = {
    {10000, 0, 0, false}, {10001, 0, 0, false}, {10002, 0, 0, false}, {10003, 0, 0, false},
    {10004, 0, 0, false}, {10005, 0, 0, false}, {10006, 0, 0, false}, {10007, 0, 0, false},
    {10008, 0, 0, false}, {20000, 1, 0, false}, {20001, 1, 1, false}, {20002, 1, 1, false},
    {20003, 1, 0, false}, {20004, 1, 0, false}, {20005, 1, 0, false}, {30000, 1, 1, false},
    {30001, 1, 0, false},
};

template <std::size_t N>
constexpr const MessageEntry* FindMessage(const MessageEntry (&table)[N], int number) {
    for (const MessageEntry& e : table)
        if (e.number == number) return &e;
    return nullptr;
}

}  // namespace trel::testing
