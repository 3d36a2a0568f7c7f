// Dates typed after the search keys before: and after:.
#pragma once

#include "core/text/substring.h"
#include "ostrel/objects/packed_time.h"

// "year[-month[-day[Thour[:minute[:seconds[zone]]]]]]", the zone "Z", "+hh[:mm]" or "-hh[:mm]".
// Out-of-range fields carry over (month 13 is January of the next year). Without a zone the date
// is local time, with the offset in force at that date. False for any other text and for dates
// outside what a packed time holds.
bool parse_query_date(substring text, ostrel::packed_time& out);
