// Locale objects, their conventions and items, and the country mapping.
#include "libuni_impl.h"
#include "../common/mutex_guard.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

namespace libuni {

namespace {

// Handles are slot numbers in disguise, so that a stale or made-up handle
// is refused instead of followed.
constexpr unsigned kcSlots = 1024;
// A handle is this base plus 16 times the slot number: slot 5 gives 0x55E00050, and the last slot,
// 1023, gives 0x55E03FF0. UniCreateLocaleObject builds handles by this rule and slotOf undoes it,
// so the two must change together.
constexpr uintptr_t kHandleBase = 0x55E00000;
// A null entry marks a free slot. The others point into the constant locale table, so a slot owns
// nothing and several slots may hold the same locale.
const LocaleData *g_apSlot[kcSlots];
// Held around every read and write of g_apSlot.
pthread_mutex_t g_mtxSlots = PTHREAD_MUTEX_INITIALIZER;


// Checks only the form of a handle, not whether its slot is in use; callers must still test the
// entry under the lock. On false, iSlot is left unset.
bool slotOf(LocaleObject lobj, unsigned &iSlot)
{
    uintptr_t u = reinterpret_cast<uintptr_t>(lobj);
    // The comparison with the base comes first because the unsigned subtractions would wrap for
    // smaller values, a null handle among them. 0x55E00028 is refused because 0x28 leaves a
    // remainder of 8.
    if (u < kHandleBase || (u - kHandleBase) % 16 || (u - kHandleBase) / 16 >= kcSlots)
        return false;
    iSlot = unsigned((u - kHandleBase) / 16);
    return true;
}

// The string of an item; null for a number that names no item.
const char16_t *itemString(const LocaleData &l, int iItem)
{
    // The strings returned here belong to the locale table; UniQueryLocaleItem hands out copies,
    // never these pointers.
    switch (iItem) {
    case 0:                         return u"";
    case UNI_ITEM_D_T_FMT:          return l.pszDateTimeFmt;
    case UNI_ITEM_D_FMT:            return l.pszDateFmt;
    case UNI_ITEM_T_FMT:            return l.pszTimeFmt;
    case UNI_ITEM_AM_STR:           return l.pszAm;
    case UNI_ITEM_PM_STR:           return l.pszPm;
    case UNI_ITEM_RADIXCHAR:        return l.pszDecimal;
    case UNI_ITEM_THOUSEP:          return l.pszThousands;
    case UNI_ITEM_YESSTR:           return l.pszYesStr;
    case UNI_ITEM_NOSTR:            return l.pszNoStr;
    case UNI_ITEM_CRNCYSTR:         return l.pszCrncyStr;
    case UNI_ITEM_CODESET:          return l.pszCodeSet;
    case UNI_ITEM_T_FMT_AMPM:       return l.pszAmPmFmt;
    case UNI_ITEM_ERA:              return l.pszEra;
    case UNI_ITEM_ERA_D_FMT:        return l.pszEraDateFmt;
    case UNI_ITEM_ERA_D_T_FMT:      return l.pszEraDateTimeFmt;
    case UNI_ITEM_ERA_T_FMT:        return l.pszEraTimeFmt;
    case UNI_ITEM_ALT_DIGITS:       return l.pszAltDigits;
    case UNI_ITEM_YESEXPR:          return l.pszYesExpr;
    case UNI_ITEM_NOEXPR:           return l.pszNoExpr;
    case UNI_ITEM_DATESEP:          return l.pszDateSep;
    case UNI_ITEM_TIMESEP:          return l.pszTimeSep;
    case UNI_ITEM_LISTSEP:          return l.pszListSep;
    }
    // The four name ranges turn an item number into an array index by subtracting the first item
    // of the range, so UNI_ITEM_ABDAY_1 + 2 is the third entry, "Tue" in en_US.
    if (iItem >= UNI_ITEM_ABDAY_1 && iItem < UNI_ITEM_ABDAY_1 + 7)
        return l.apszAbDay[iItem - UNI_ITEM_ABDAY_1];
    if (iItem >= UNI_ITEM_DAY_1 && iItem < UNI_ITEM_DAY_1 + 7)
        return l.apszDay[iItem - UNI_ITEM_DAY_1];
    if (iItem >= UNI_ITEM_ABMON_1 && iItem < UNI_ITEM_ABMON_1 + 12)
        return l.apszAbMon[iItem - UNI_ITEM_ABMON_1];
    if (iItem >= UNI_ITEM_MON_1 && iItem < UNI_ITEM_MON_1 + 12)
        return l.apszMon[iItem - UNI_ITEM_MON_1];
    // Numbers between these two items that matched nothing above still get a string, so the query
    // succeeds for them; other unmatched numbers fall through to null and are reported as not
    // supported.
    if (iItem > UNI_ITEM_CODESET && iItem < UNI_ITEM_T_FMT_AMPM)
        return u"";
    return nullptr;
}

// Builds the conventions record in one block: the record, then its
// strings and grouping arrays.
class LconvBuilder {
public:
    // With a null pb the builder only measures: it copies nothing and hands out null pointers, but
    // advances the offset just as in a real pass.
    explicit LconvBuilder(uint8_t *pb) : m_pb(pb) {}
    UniChar *str(const char16_t *psz)
    {
        size_t cb = (ucsLen(psz) + 1) * sizeof(UniChar);
        // The copy must come before place(), which moves m_off past the item.
        if (m_pb)
            memcpy(m_pb + m_off, psz, cb);
        return place<UniChar>(cb);
    }
    // Copies a grouping array with its terminator, 0 or -1, because the two end the list with
    // different meanings. {3, 0} and {3, -1} each take two shorts, {-1} takes one.
    short *group(const short *ps)
    {
        size_t c = 0;
        while (ps[c] != 0 && ps[c] != -1)
            c++;
        size_t cb = (c + 1) * sizeof(short);
        if (m_pb)
            memcpy(m_pb + m_off, ps, cb);
        return place<short>(cb);
    }
    size_t size() const { return m_off; }
    void skip(size_t cb) { m_off += cb; }

private:
    // Hands out the current offset as a typed pointer and rounds the step up to a multiple of 4,
    // so that the next item starts aligned. "USD " with its terminator is 10 bytes and uses 12.
    template <typename T> T *place(size_t cb)
    {
        T *p = m_pb ? reinterpret_cast<T *>(m_pb + m_off) : nullptr;
        m_off += (cb + 3) & ~size_t(3);
        return p;
    }
    uint8_t *m_pb;
    size_t m_off = 0;
};

// Fills the record (when pLconv is given) and returns the bytes needed.
size_t buildLconv(const LocaleData &l, UniLconv *pLconv)
{
    LconvBuilder b(reinterpret_cast<uint8_t *>(pLconv));
    // The strings start behind the record, which lies at the head of the same block.
    b.skip(sizeof(UniLconv));
    UniLconv tmp;
    // In the measuring pass the fields go to a scratch record, so both passes run the same
    // statements and arrive at the same size.
    UniLconv &r = pLconv ? *pLconv : tmp;
    r.decimal_point = b.str(l.pszDecimal);
    r.thousands_sep = b.str(l.pszThousands);
    r.grouping = b.group(l.pGrouping);
    r.int_curr_symbol = b.str(l.pszIntCurr);
    r.currency_symbol = b.str(l.pszCurr);
    r.mon_decimal_point = b.str(l.pszMonDecimal);
    r.mon_thousands_sep = b.str(l.pszMonThousands);
    r.mon_grouping = b.group(l.pMonGrouping);
    r.positive_sign = b.str(l.pszPositive);
    r.negative_sign = b.str(l.pszNegative);
    // The order of these addresses must match the order of asNums. For de_DE, {2, 2, 0, 1, 0, 1,
    // 1, 1} sets p_cs_precedes to 0 and p_sep_by_space to 1.
    short *aps[8] = {&r.int_frac_digits, &r.frac_digits, &r.p_cs_precedes, &r.p_sep_by_space,
                     &r.n_cs_precedes, &r.n_sep_by_space, &r.p_sign_posn, &r.n_sign_posn};
    for (unsigned i = 0; i < 8; i++)
        *aps[i] = l.asNums[i];
    return b.size();
}

}  // namespace

// Null for a malformed handle and for a free slot alike. The result stays usable after the lock is
// released, since freeing a handle clears its slot but leaves the locale data alone.
const LocaleData *lookup(LocaleObject lobj)
{
    unsigned iSlot;
    if (!slotOf(lobj, iSlot))
        return nullptr;
    layer::MutexGuard lock(&g_mtxSlots);
    return g_apSlot[iSlot];
}

const LocaleData &lookupOrC(LocaleObject lobj)
{
    const LocaleData *p = lookup(lobj);
    return p ? *p : cLocale();
}

}  // namespace libuni

using namespace libuni;

extern "C" {

// Narrows the name to a local buffer, finds its locale, then takes the lowest free slot. *plobj is
// written only on success.
int APIENTRY UniCreateLocaleObject(int iSpecType, const void *pvName, LocaleObject *plobj)
{
    if (!pvName || !plobj)
        return UNI_INVALID_ARGUMENT;
    char szName[32];
    size_t cch = 0;
    if (iSpecType == UNI_MBS_STRING_POINTER) {
        const char *psz = static_cast<const char *>(pvName);
        for (; psz[cch]; cch++) {
            // The buffer holds 31 characters and the terminator; a longer name cannot match a
            // table entry and counts as not found, not as a bad argument.
            if (cch + 1 >= sizeof(szName))
                return UNI_NOT_FOUND;
            szName[cch] = psz[cch];
        }
    } else if (iSpecType == UNI_UCS_STRING_POINTER) {
        const UniChar *puc = static_cast<const UniChar *>(pvName);
        for (; puc[cch]; cch++) {
            // Units above 0x7E are refused before the cast to char, which could otherwise cut a
            // foreign character down to a matching letter.
            if (cch + 1 >= sizeof(szName) || puc[cch] > 0x7E)
                return UNI_NOT_FOUND;
            szName[cch] = char(puc[cch]);
        }
    } else {
        return UNI_INVALID_ARGUMENT;
    }
    szName[cch] = '\0';
    // An empty name asks for the locale of the system's country, which fails if the table has none
    // for it.
    const LocaleData *pLocale = cch ? findLocale(szName) : systemLocale();
    if (!pLocale)
        return UNI_NOT_FOUND;
    // Held from the search through the store, so two threads cannot claim the same slot.
    layer::MutexGuard lock(&g_mtxSlots);
    for (unsigned i = 0; i < kcSlots; i++)
        if (!g_apSlot[i]) {
            g_apSlot[i] = pLocale;
            *plobj = reinterpret_cast<LocaleObject>(kHandleBase + i * 16);
            return UNI_SUCCESS;
        }
    return UNI_NO_MORE_OBJECTS;
}

int APIENTRY UniFreeLocaleObject(LocaleObject lobj)
{
    unsigned iSlot;
    if (!slotOf(lobj, iSlot))
        return UNI_BAD_OBJECT;
    layer::MutexGuard lock(&g_mtxSlots);
    if (!g_apSlot[iSlot])
        return UNI_BAD_OBJECT;
    // Records and item strings queried earlier are copies of their own and outlive the handle.
    g_apSlot[iSlot] = nullptr;
    return UNI_SUCCESS;
}

// Sizes the block with a first pass of buildLconv and fills it with a second; the caller releases
// it with UniFreeLocaleInfo.
int APIENTRY UniQueryLocaleInfo(LocaleObject lobj, UniLconv **ppLconv)
{
    const LocaleData *pLocale = lookup(lobj);
    if (!pLocale)
        return UNI_BAD_OBJECT;
    if (!ppLconv)
        return UNI_INVALID_ARGUMENT;
    UniLconv *pLconv = static_cast<UniLconv *>(malloc(buildLconv(*pLocale, nullptr)));
    if (!pLconv)
        return UNI_NO_MEMORY;
    buildLconv(*pLocale, pLconv);
    *ppLconv = pLconv;
    return UNI_SUCCESS;
}

int APIENTRY UniFreeLocaleInfo(UniLconv *pLconv)
{
    if (!pLconv)
        return UNI_INVALID_ARGUMENT;
    // The strings and grouping arrays lie in the same block as the record, so one free releases
    // them all.
    free(pLconv);
    return UNI_SUCCESS;
}

// The caller owns the copy and releases it with UniFreeMem.
int APIENTRY UniQueryLocaleItem(LocaleObject lobj, int iItem, UniChar **ppucsItem)
{
    const LocaleData *pLocale = lookup(lobj);
    if (!pLocale)
        return UNI_BAD_OBJECT;
    if (!ppucsItem)
        return UNI_INVALID_ARGUMENT;
    const char16_t *psz = itemString(*pLocale, iItem);
    if (!psz)
        return UNI_NOT_SUPPORTED;
    size_t cb = (ucsLen(psz) + 1) * sizeof(UniChar);
    UniChar *puc = static_cast<UniChar *>(malloc(cb));
    if (!puc)
        return UNI_NO_MEMORY;
    memcpy(puc, psz, cb);
    *ppucsItem = puc;
    return UNI_SUCCESS;
}

int APIENTRY UniFreeMem(void *pv)
{
    // free accepts null, so a null pointer succeeds too.
    free(pv);
    return UNI_SUCCESS;
}

int APIENTRY UniMapCtryToLocale(unsigned long ulCountry, UniChar *pucsName, size_t cucName)
{
    if (!pucsName)
        return UNI_INVALID_ARGUMENT;
    const LocaleData *pLocale = findCountry(ulCountry);
    if (!pLocale)
        return UNI_NOT_FOUND;
    size_t cch = strlen(pLocale->pszName);
    // cucName counts characters and must leave room for the terminator: "en_US" needs 6. Nothing
    // is written when the buffer is too small.
    if (cch >= cucName)
        return UNI_BUFFER_FULL;
    // Runs through index cch so that the terminator is copied as well.
    for (size_t i = 0; i <= cch; i++)
        pucsName[i] = UniChar(pLocale->pszName[i]);
    return UNI_SUCCESS;
}

}  // extern "C"
