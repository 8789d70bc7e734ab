/*
 * driver.h - the match driver's internal entry, shared by qorsRegExpFind_8u,
 * replacement and pattern sets.
 */
#ifndef QORCH_REGEXP_DRIVER_H
#define QORCH_REGEXP_DRIVER_H

#include "regexp/program.h"

/* qorsRegExpFind_8u with one more switch: when wholeMatch is not 0, a global
 * search records every slot of each match (slot 0 first, groupCount records
 * per match) even when the pattern has groups. Same checks and statuses. */
QorStatus ownRegExpFind_8u(const Qor8u* pSrc, Qor32s srcLen, QorsRegExp* pRegExp,
                           QorsRegExpMatch* pMatches, Qor32s* pNumMatches, Qor32s wholeMatch);

#endif /* QORCH_REGEXP_DRIVER_H */
