// Netgroups: "/etc/netgroup" (on the current drive, not below the Unix
// root) expanded into (host, user, domain) triples, nested groups
// included.  Lines are read whole, however long, and only as far as the
// groups asked for need.
#include "pw_private.h"
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr const char kPathNetgroup[] = "/etc/netgroup";

// One triple; a null string means "any".
struct Triple {
    Triple *pNext;
    char *apsz[3];          // host, user, domain
};

// One line of the file: a group and its member text, continuation lines
// joined.
struct Line {
    Line *pNext;
    bool fParsed;           // expanded or being expanded: meeting it again is a cycle
    char *pszGroup;
    char *pszMembers;
};

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// The triples of one group, newest first, and the lines read to find them.
// Zero-initialised storage is an empty expansion.
struct Expansion {
    FILE *fp;
    Line *pLines;
    Triple *pTriples;
    char *pszName;          // the group expanded

    void clear()
    {
        while (Line *p = pLines) {
            pLines = p->pNext;
            free(p);
        }
        while (Triple *p = pTriples) {
            pTriples = p->pNext;
            free(p);
        }
        free(pszName);
        pszName = nullptr;
    }

    // Expands the group from a fresh reading of the file; false (and
    // nothing kept) when the file or the group is missing.
    bool expand(const char *pszGroup)
    {
        clear();
        if (!(fp = fopen(kPathNetgroup, "r")))
            return false;
        bool fOk = expandGroup(pszGroup, strlen(pszGroup)) && (pszName = strdup(pszGroup));
        fclose(fp);
        fp = nullptr;
        if (!fOk)
            clear();
        return fOk;
    }

private:
    // The next line that names a group with members, or null at the end.
    Line *readLine()
    {
        char *pszText = nullptr;
        size_t cbText = 0;
        Line *pLine = nullptr;
        ssize_t cch;
        while (!pLine && (cch = getline(&pszText, &cbText, fp)) >= 0) {
            if (cch > 0 && pszText[cch - 1] == '\n')
                pszText[--cch] = '\0';
            if (pszText[0] == '#')
                continue;
            char *p = pszText;
            while (isBlank(*p))
                p++;
            size_t cchGroup = strcspn(p, " \t");
            char *pszMembers = p + cchGroup;
            while (isBlank(*pszMembers))
                pszMembers++;
            if (!cchGroup || !*pszMembers)
                continue;
            // Group and members move to the line's own block; a trailing
            // backslash joins the next line to the members.
            size_t cchMembers = strlen(pszMembers);
            Line *pNew = static_cast<Line *>(malloc(sizeof(Line) + cchGroup + 1 + cchMembers + 1));
            if (!pNew)
                break;
            pNew->pszGroup = reinterpret_cast<char *>(pNew + 1);
            memcpy(pNew->pszGroup, p, cchGroup);
            pNew->pszGroup[cchGroup] = '\0';
            size_t offMembers = cchGroup + 1;
            memcpy(pNew->pszGroup + offMembers, pszMembers, cchMembers + 1);
            while (cchMembers && pNew->pszGroup[offMembers + cchMembers - 1] == '\\') {
                cchMembers--;
                pNew->pszGroup[offMembers + cchMembers] = '\0';
                if ((cch = getline(&pszText, &cbText, fp)) < 0)
                    break;
                if (cch > 0 && pszText[cch - 1] == '\n')
                    pszText[--cch] = '\0';
                Line *pGrown = static_cast<Line *>(
                    realloc(pNew, sizeof(Line) + offMembers + cchMembers + size_t(cch) + 1));
                if (!pGrown)
                    break;
                pNew = pGrown;
                pNew->pszGroup = reinterpret_cast<char *>(pNew + 1);
                memcpy(pNew->pszGroup + offMembers + cchMembers, pszText, size_t(cch) + 1);
                cchMembers += size_t(cch);
            }
            pNew->pszMembers = pNew->pszGroup + offMembers;
            pNew->fParsed = false;
            pNew->pNext = pLines;
            pLines = pLine = pNew;
        }
        free(pszText);
        return pLine;
    }

    Line *findLine(const char *pchGroup, size_t cchGroup)
    {
        auto fits = [&](const Line *p) {
            return strncmp(p->pszGroup, pchGroup, cchGroup) == 0 && p->pszGroup[cchGroup] == '\0';
        };
        // The earliest line of the group wins; lines are kept newest first.
        Line *pFound = nullptr;
        for (Line *p = pLines; p; p = p->pNext)
            if (fits(p))
                pFound = p;
        while (!pFound && (pFound = readLine()) && !fits(pFound))
            pFound = nullptr;
        return pFound;
    }

    // A triple's text between the parentheses: up to three fields split at
    // ",", each without leading blanks and ending at a blank.
    bool addTriple(const char *pch, const char *pchEnd, const char *pszGroup)
    {
        const char *apchField[3] = {}, *apchFieldEnd[3] = {};
        int cFields = 0;
        for (const char *p = pch; cFields < 3;) {
            const char *pStop = cFields < 2 ? static_cast<const char *>(memchr(p, ',', size_t(pchEnd - p))) : nullptr;
            if (!pStop)
                pStop = pchEnd;
            while (p < pStop && isBlank(*p))
                p++;
            const char *q = p;
            while (q < pStop && !isBlank(*q))
                q++;
            apchField[cFields] = p;
            apchFieldEnd[cFields++] = q;
            if (pStop == pchEnd)
                break;
            p = pStop + 1;
        }
        size_t cb = sizeof(Triple);
        for (int i = 0; i < cFields; i++)
            cb += size_t(apchFieldEnd[i] - apchField[i]) + 1;
        Triple *pTriple = static_cast<Triple *>(malloc(cb));
        if (!pTriple)
            return false;
        char *pszOut = reinterpret_cast<char *>(pTriple + 1);
        for (int i = 0; i < 3; i++) {
            size_t cchField = i < cFields ? size_t(apchFieldEnd[i] - apchField[i]) : 0;
            pTriple->apsz[i] = nullptr;
            if (cchField) {
                memcpy(pszOut, apchField[i], cchField);
                pszOut[cchField] = '\0';
                pTriple->apsz[i] = pszOut;
                pszOut += cchField + 1;
            }
        }
        pTriple->pNext = pTriples;
        pTriples = pTriple;
        if (cFields < 3) {
            const char *pszHost = pTriple->apsz[0], *pszUser = pTriple->apsz[1], *pszDomain = pTriple->apsz[2];
            fprintf(stderr, "Bad entry (%s%s%s%s%s) in netgroup \"%s\"\n", pszHost ? pszHost : "",
                    pszUser ? "," : "", pszUser ? pszUser : "", pszDomain ? "," : "", pszDomain ? pszDomain : "",
                    pszGroup);
        }
        return true;
    }

    bool expandGroup(const char *pchGroup, size_t cchGroup)
    {
        Line *pLine = findLine(pchGroup, cchGroup);
        if (!pLine)
            return false;
        if (pLine->fParsed) {
            fprintf(stderr, "Cycle in netgroup %s\n", pLine->pszGroup);
            return false;
        }
        pLine->fParsed = true;
        for (const char *p = pLine->pszMembers; *p;) {
            if (isBlank(*p) || *p == ',') {
                p++;
            } else if (*p == '(') {
                const char *pchEnd = strchr(p + 1, ')');
                if (!pchEnd)
                    pchEnd = p + strlen(p);
                if (!addTriple(p + 1, pchEnd, pLine->pszGroup))
                    return false;
                p = *pchEnd ? pchEnd + 1 : pchEnd;
            } else {
                size_t cch = strcspn(p, " \t,");
                expandGroup(p, cch);    // an unknown or cyclic member adds nothing
                p += cch;
            }
        }
        return true;
    }
};

Expansion g_cur;
const Triple *g_pCursor;

}  // namespace

namespace nsspw {

void netgroupUsers(const char *pszGroup, void (*pfnUser)(const char *pszUser))
{
    Expansion exp = {};
    if (!pszGroup || !*pszGroup || !exp.expand(pszGroup))
        return;
    for (const Triple *p = exp.pTriples; p; p = p->pNext)
        if (p->apsz[1])
            pfnUser(p->apsz[1]);
    exp.clear();
}

}  // namespace nsspw

extern "C" {

void setnetgrent(const char *pszGroup)
{
    if (!pszGroup || !*pszGroup)
        return;
    if (!g_cur.pszName || strcmp(g_cur.pszName, pszGroup) != 0)
        g_cur.expand(pszGroup);
    g_pCursor = g_cur.pTriples;
}

int getnetgrent(char **ppszHost, char **ppszUser, char **ppszDomain)
{
    if (!g_pCursor)
        return 0;
    *ppszHost = g_pCursor->apsz[0];
    *ppszUser = g_pCursor->apsz[1];
    *ppszDomain = g_pCursor->apsz[2];
    g_pCursor = g_pCursor->pNext;
    return 1;
}

void endnetgrent(void)
{
    g_cur.clear();
    g_pCursor = nullptr;
}

// Expands the group on its own, so that a walk of another group set with
// setnetgrent goes on undisturbed.
int innetgr(const char *pszGroup, const char *pszHost, const char *pszUser, const char *pszDomain)
{
    Expansion exp = {};
    if (!pszGroup || !*pszGroup || !exp.expand(pszGroup))
        return 0;
    const char *apszWanted[3] = {pszHost, pszUser, pszDomain};
    bool fFound = false;
    for (const Triple *p = exp.pTriples; p && !fFound; p = p->pNext) {
        fFound = true;
        for (int i = 0; i < 3; i++)
            if (apszWanted[i] && p->apsz[i] && strcmp(apszWanted[i], p->apsz[i]) != 0)
                fFound = false;
    }
    exp.clear();
    return fFound;
}

}  // extern "C"
