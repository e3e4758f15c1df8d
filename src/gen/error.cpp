// error and error_at_line: "program: message[: error text]\n" on standard
// error, after standard output has been flushed.
#include <error.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" {

void (*error_print_progname)(void) = nullptr;
constinit unsigned int error_message_count = 0;
constinit int error_one_per_line = 0;

}  // extern "C"

namespace {

// The location error_at_line reported last, for error_one_per_line.
constinit const char *old_file_name = nullptr;
constinit unsigned int old_line_number = 0;

// "program:" and the blank that error puts after it.
void printProgname(const char *pszAfter)
{
    if (error_print_progname)
        error_print_progname();
    else
        fprintf(stderr, "%s:%s", getprogname(), pszAfter);
}

void finish(int iStatus, int iErrnum, const char *pszFormat, __builtin_va_list va)
{
    vfprintf(stderr, pszFormat, va);
    error_message_count++;
    if (iErrnum) {
        char szText[1024];
        if (strerror_r(iErrnum, szText, sizeof(szText)) != 0)
            strcpy(szText, "Unknown system error");
        fprintf(stderr, ": %s", szText);
    }
    putc('\n', stderr);
    fflush(stderr);
    if (iStatus)
        exit(iStatus);
}

}  // namespace

extern "C" {

void __error(int iStatus, int iErrnum, const char *pszFormat, ...)
{
    fflush(stdout);
    printProgname(" ");
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    finish(iStatus, iErrnum, pszFormat, va);
    __builtin_va_end(va);
}

// Without a file name the message follows "program: " as error's does.
void __error_at_line(int iStatus, int iErrnum, const char *pszFile, unsigned int uLine,
                     const char *pszFormat, ...)
{
    if (error_one_per_line) {
        if (uLine == old_line_number
            && (pszFile == old_file_name || (pszFile && old_file_name && !strcmp(pszFile, old_file_name))))
            return;
        old_file_name = pszFile;
        old_line_number = uLine;
    }
    fflush(stdout);
    printProgname(pszFile ? "" : " ");
    if (pszFile)
        fprintf(stderr, "%s:%u: ", pszFile, uLine);
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    finish(iStatus, iErrnum, pszFormat, va);
    __builtin_va_end(va);
}

}  // extern "C"
