/*
 * OS/2 kernel services (DOSCALLS) as programs and the runtime call them:
 * types, records, constants and entry points.  Record layouts here are
 * shared by the runtime and the system layer; their offsets are fixed.
 */
#ifndef _OS2_H_
#define _OS2_H_

#ifdef __cplusplus
extern "C" {
#endif

#define APIENTRY
#define EXPENTRY
#define VOID void

typedef unsigned long   ULONG,  *PULONG;
typedef long            LONG,   *PLONG;
typedef unsigned short  USHORT, *PUSHORT;
typedef short           SHORT,  *PSHORT;
typedef unsigned char   UCHAR,  *PUCHAR, BYTE, *PBYTE;
typedef char            CHAR,   *PCHAR, *PSZ;
typedef const char     *PCSZ;
typedef void           *PVOID, **PPVOID;
typedef unsigned long   BOOL32, *PBOOL32;
typedef unsigned long   APIRET;
typedef unsigned long   LHANDLE;
typedef LHANDLE         HFILE, *PHFILE;
typedef LHANDLE         HEV, *PHEV;
typedef LHANDLE         HMTX, *PHMTX;
typedef LHANDLE         HMODULE, *PHMODULE;
typedef LHANDLE         HDIR, *PHDIR;
typedef LHANDLE         PID, *PPID;
typedef LHANDLE         TID, *PTID;
typedef int           (*PFN)(void);
typedef void          (*PFNTHREAD)(ULONG);
typedef void          (*PFNEXITLIST)(ULONG);

typedef struct _QWORD { ULONG ulLo; ULONG ulHi; } QWORD, *PQWORD;

#ifndef TRUE
#define TRUE  1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Return codes. */
#define NO_ERROR                        0
#define ERROR_INVALID_FUNCTION          1
#define ERROR_FILE_NOT_FOUND            2
#define ERROR_PATH_NOT_FOUND            3
#define ERROR_TOO_MANY_OPEN_FILES       4
#define ERROR_ACCESS_DENIED             5
#define ERROR_INVALID_HANDLE            6
#define ERROR_NOT_ENOUGH_MEMORY         8
#define ERROR_BAD_FORMAT                11
#define ERROR_INVALID_ACCESS            12
#define ERROR_OUT_OF_STRUCTURES         14
#define ERROR_BAD_LENGTH                24
#define ERROR_INVALID_DATA              13
#define ERROR_INVALID_DRIVE             15
#define ERROR_CURRENT_DIRECTORY         16
#define ERROR_NOT_SAME_DEVICE           17
#define ERROR_NO_MORE_FILES             18
#define ERROR_WRITE_PROTECT             19
#define ERROR_NOT_READY                 21
#define ERROR_WRITE_FAULT               29
#define ERROR_READ_FAULT                30
#define ERROR_GEN_FAILURE               31
#define ERROR_SHARING_VIOLATION         32
#define ERROR_LOCK_VIOLATION            33
#define ERROR_SHARING_BUFFER_EXCEEDED   36
#define ERROR_HANDLE_EOF                38
#define ERROR_NOT_SUPPORTED             50
#define ERROR_FILE_EXISTS               80
#define ERROR_CANNOT_MAKE               82
#define ERROR_INVALID_PARAMETER         87
#define ERROR_NO_PROC_SLOTS             89
#define ERROR_NOT_FROZEN                90
#define ERROR_INTERRUPT                 95
#define ERROR_TOO_MANY_SEMAPHORES       100
#define ERROR_EXCL_SEM_ALREADY_OWNED    101
#define ERROR_SEM_IS_SET                102
#define ERROR_TOO_MANY_SEM_REQUESTS     103
#define ERROR_INVALID_AT_INTERRUPT_TIME 104
#define ERROR_SEM_OWNER_DIED            105
#define ERROR_SEM_USER_LIMIT            106
#define ERROR_SEM_TIMEOUT               121
#define ERROR_BROKEN_PIPE               109
#define ERROR_OPEN_FAILED               110
#define ERROR_BUFFER_OVERFLOW           111
#define ERROR_DISK_FULL                 112
#define ERROR_NO_MORE_SEARCH_HANDLES    113
#define ERROR_INVALID_TARGET_HANDLE     114
#define ERROR_INVALID_NAME              123
#define ERROR_INSUFFICIENT_BUFFER       122
#define ERROR_INVALID_LEVEL             124
#define ERROR_NO_VOLUME_LABEL           125
#define ERROR_MOD_NOT_FOUND             126
#define ERROR_PROC_NOT_FOUND            127
#define ERROR_WAIT_NO_CHILDREN          128
#define ERROR_CHILD_NOT_COMPLETE        129
#define ERROR_NEGATIVE_SEEK             131
#define ERROR_SEEK_ON_DEVICE            132
#define ERROR_NOT_LOCKED                158
#define ERROR_BAD_PATHNAME              161
#define ERROR_MAX_THRDS_REACHED         164
#define ERROR_LOCK_FAILED               167
#define ERROR_BUSY                      170
#define ERROR_INVALID_SEGMENT_NUMBER    180
#define ERROR_INVALID_ORDINAL           182
#define ERROR_ALREADY_EXISTS            183
#define ERROR_INVALID_FLAG_NUMBER       186
#define ERROR_INVALID_STARTING_CODESEG  188
#define ERROR_INVALID_STACKSEG          189
#define ERROR_INVALID_MODULETYPE        190
#define ERROR_INVALID_EXE_SIGNATURE     191
#define ERROR_EXE_MARKED_INVALID        192
#define ERROR_BAD_EXE_FORMAT            193
#define ERROR_INVALID_MINALLOCSIZE      195
#define ERROR_ENVVAR_NOT_FOUND          203
#define ERROR_FILENAME_EXCED_RANGE      206
#define ERROR_INVALID_PROCID            303
#define ERROR_INVALID_PDELTA            304
#define ERROR_NOT_DESCENDANT            305
#define ERROR_NOT_SESSION_MANAGER       306
#define ERROR_INVALID_PCLASS            307
#define ERROR_INVALID_SCOPE             308
#define ERROR_INVALID_THREADID          309
#define ERROR_SEM_NOT_FOUND             187
#define ERROR_INIT_ROUTINE_FAILED       295
#define ERROR_MR_MSG_TOO_LONG           316
#define ERROR_CIRCULARITY_REQUESTED     250
#define ERROR_DIRECTORY_IN_CDS          251
#define ERROR_INVALID_EA_NAME           254
#define ERROR_EA_LIST_INCONSISTENT      255
#define ERROR_NO_MORE_ITEMS             259
#define ERROR_EAS_DIDNT_FIT             275
#define ERROR_EAS_NOT_SUPPORTED         282
#define ERROR_NEED_EAS_FOUND            283
#define ERROR_DUPLICATE_HANDLE          284
#define ERROR_DUPLICATE_NAME            285
#define ERROR_EMPTY_MUXWAIT             286
#define ERROR_MUTEX_OWNED               287
#define ERROR_NOT_OWNER                 288
#define ERROR_PARAM_TOO_SMALL           289
#define ERROR_TOO_MANY_HANDLES          290
#define ERROR_TOO_MANY_OPENS            291
#define ERROR_WRONG_TYPE                292
#define ERROR_THREAD_NOT_TERMINATED     294
#define ERROR_TOO_MANY_POSTS            298
#define ERROR_ALREADY_POSTED            299
#define ERROR_ALREADY_RESET             300
#define ERROR_SEM_BUSY                  301
#define ERROR_INVALID_EXCEPTION_HANDLER 0x1ff
#define ERROR_INVALID_ADDRESS           487
#define ERROR_TIMEOUT                   640
#define ERROR_PROTECTION_VIOLATION      0x1f9
#define ERROR_BAD_PIPE                  230
#define ERROR_PIPE_BUSY                 231
#define ERROR_NO_DATA                   232
#define ERROR_PIPE_NOT_CONNECTED        233
#define ERROR_MORE_DATA                 234
#define ERROR_NLS_NO_CTRY_CODE          396
#define ERROR_NLS_TABLE_TRUNCATED       399
#define ERROR_CPLIST_TOO_SMALL          473

/* DosExit. */
#define EXIT_THREAD                     0
#define EXIT_PROCESS                    1

/* DosExitList. */
#define EXLST_ADD                       1
#define EXLST_REMOVE                    2
#define EXLST_EXIT                      3

/* Termination codes (RESULTCODES.codeTerminate, exit-list argument). */
#define TC_EXIT                         0
#define TC_HARDERROR                    1
#define TC_TRAP                         2
#define TC_KILLPROCESS                  3
#define TC_EXCEPTION                    4

/* DosExecPgm. */
#define EXEC_SYNC                       0
#define EXEC_ASYNC                      1
#define EXEC_ASYNCRESULT                2
#define EXEC_TRACE                      3
#define EXEC_BACKGROUND                 4
#define EXEC_LOAD                       5

/* DosWaitChild. */
#define DCWA_PROCESS                    0
#define DCWA_PROCESSTREE                1
#define DCWW_WAIT                       0
#define DCWW_NOWAIT                     1

/* DosKillProcess. */
#define DKP_PROCESSTREE                 0
#define DKP_PROCESS                     1

/* DosCreateThread. */
#define CREATE_READY                    0
#define CREATE_SUSPENDED                1
#define STACK_SPARSE                    0
#define STACK_COMMITTED                 2

/* DosSetPriority. */
#define PRTYS_PROCESS                   0
#define PRTYS_PROCESSTREE               1
#define PRTYS_THREAD                    2
#define PRTYC_NOCHANGE                  0
#define PRTYC_IDLETIME                  1
#define PRTYC_REGULAR                   2
#define PRTYC_TIMECRITICAL              3
#define PRTYC_FOREGROUNDSERVER          4
#define PRTYD_MINIMUM                   (-31)
#define PRTYD_MAXIMUM                   31

/* DosError. */
#define FERR_DISABLEHARDERR             0x00000000
#define FERR_ENABLEHARDERR              0x00000001
#define FERR_ENABLEEXCEPTION            0x00000000
#define FERR_DISABLEEXCEPTION           0x00000002

/* Memory. */
#define PAG_READ                        0x00000001
#define PAG_WRITE                       0x00000002
#define PAG_EXECUTE                     0x00000004
#define PAG_GUARD                       0x00000008
#define PAG_COMMIT                      0x00000010
#define PAG_DECOMMIT                    0x00000020
#define OBJ_TILE                        0x00000040
#define OBJ_PROTECTED                   0x00000080
#define OBJ_GETTABLE                    0x00000100
#define OBJ_GIVEABLE                    0x00000200
#define OBJ_ANY                         0x00000400
#define PAG_DEFAULT                     0x00000400
#define PAG_SHARED                      0x00002000
#define PAG_FREE                        0x00004000
#define PAG_BASE                        0x00010000
#define fPERM                           (PAG_EXECUTE | PAG_READ | PAG_WRITE)
#define fSHARE                          (OBJ_GETTABLE | OBJ_GIVEABLE)
#define fALLOC                          (OBJ_TILE | PAG_COMMIT | fPERM)
#define fALLOCSHR                       (OBJ_TILE | PAG_COMMIT | fSHARE | fPERM)
#define fGETNMSHR                       (fPERM)

/* Semaphores. */
#define DC_SEM_SHARED                   0x01
/* An event whose every post releases one waiter (posts are counted). */
#define DCE_POSTONE                     0x0800
#define DCMW_WAIT_ANY                   0x02
#define DCMW_WAIT_ALL                   0x04
#define SEM_INDEFINITE_WAIT             ((ULONG)-1)
#define SEM_IMMEDIATE_RETURN            0UL

/* DosQuerySysInfo indexes. */
#define QSV_MAX_PATH_LENGTH             1
#define QSV_MAX_TEXT_SESSIONS           2
#define QSV_MAX_PM_SESSIONS             3
#define QSV_MAX_VDM_SESSIONS            4
#define QSV_BOOT_DRIVE                  5
#define QSV_DYN_PRI_VARIATION           6
#define QSV_MAX_WAIT                    7
#define QSV_MIN_SLICE                   8
#define QSV_MAX_SLICE                   9
#define QSV_PAGE_SIZE                   10
#define QSV_VERSION_MAJOR               11
#define QSV_VERSION_MINOR               12
#define QSV_VERSION_REVISION            13
#define QSV_MS_COUNT                    14
#define QSV_TIME_LOW                    15
#define QSV_TIME_HIGH                   16
#define QSV_TOTPHYSMEM                  17
#define QSV_TOTRESMEM                   18
#define QSV_TOTAVAILMEM                 19
#define QSV_MAXPRMEM                    20
#define QSV_MAXSHMEM                    21
#define QSV_TIMER_INTERVAL              22
#define QSV_MAX_COMP_LENGTH             23
#define QSV_FOREGROUND_FS_SESSION       24
#define QSV_FOREGROUND_PROCESS          25
#define QSV_NUMPROCESSORS               26
#define QSV_MAXHPRMEM                   27
#define QSV_MAXHSHMEM                   28
#define QSV_MAXPROCESSES                29
#define QSV_VIRTUALADDRESSLIMIT         30
#define QSV_MAX                         QSV_VIRTUALADDRESSLIMIT

/* Exceptions. */
#define XCPT_CONTINUE_SEARCH            0x00000000
#define XCPT_CONTINUE_EXECUTION         0xFFFFFFFF
#define XCPT_CONTINUE_STOP              0x00716668

#define EH_NONCONTINUABLE               0x01
#define EH_UNWINDING                    0x02
#define EH_EXIT_UNWIND                  0x04
#define EH_STACK_INVALID                0x08
#define EH_NESTED_CALL                  0x10

#define XCPT_FATAL_EXCEPTION            0xC0000000
#define XCPT_SEVERITY_CODE              0xC0000000
#define XCPT_CUSTOMER_CODE              0x20000000
#define XCPT_GUARD_PAGE_VIOLATION       0x80000001
#define XCPT_UNABLE_TO_GROW_STACK       0x80010001
#define XCPT_ACCESS_VIOLATION           0xC0000005
#define XCPT_IN_PAGE_ERROR              0xC0000006
#define XCPT_ILLEGAL_INSTRUCTION        0xC000001C
#define XCPT_INVALID_LOCK_SEQUENCE      0xC000001D
#define XCPT_NONCONTINUABLE_EXCEPTION   0xC0000024
#define XCPT_INVALID_DISPOSITION        0xC0000025
#define XCPT_UNWIND                     0xC0000026
#define XCPT_BAD_STACK                  0xC0000027
#define XCPT_INVALID_UNWIND_TARGET      0xC0000028
#define XCPT_ARRAY_BOUNDS_EXCEEDED      0xC0000093
#define XCPT_FLOAT_DENORMAL_OPERAND     0xC0000094
#define XCPT_FLOAT_DIVIDE_BY_ZERO       0xC0000095
#define XCPT_FLOAT_INEXACT_RESULT       0xC0000096
#define XCPT_FLOAT_INVALID_OPERATION    0xC0000097
#define XCPT_FLOAT_OVERFLOW             0xC0000098
#define XCPT_FLOAT_STACK_CHECK          0xC0000099
#define XCPT_FLOAT_UNDERFLOW            0xC000009A
#define XCPT_INTEGER_DIVIDE_BY_ZERO     0xC000009B
#define XCPT_INTEGER_OVERFLOW           0xC000009C
#define XCPT_PRIVILEGED_INSTRUCTION     0xC000009D
#define XCPT_DATATYPE_MISALIGNMENT      0xC000009E
#define XCPT_BREAKPOINT                 0xC000009F
#define XCPT_SINGLE_STEP                0xC00000A0
#define XCPT_PROCESS_TERMINATE          0xC0010001
#define XCPT_ASYNC_PROCESS_TERMINATE    0xC0010002
#define XCPT_SIGNAL                     0xC0010003

#define XCPT_SIGNAL_INTR                1
#define XCPT_SIGNAL_KILLPROC            3
#define XCPT_SIGNAL_BREAK               4

/* Access violation parameters (ExceptionInfo[0]). */
#define XCPT_UNKNOWN_ACCESS             0x00000000
#define XCPT_READ_ACCESS                0x00000001
#define XCPT_WRITE_ACCESS               0x00000002
#define XCPT_EXECUTE_ACCESS             0x00000004
#define XCPT_SPACE_ACCESS               0x00000008
#define XCPT_LIMIT_ACCESS               0x00000010
#define XCPT_DATA_UNKNOWN               0xFFFFFFFF

#define CONTEXT_CONTROL                 0x00000001
#define CONTEXT_INTEGER                 0x00000002
#define CONTEXT_SEGMENTS                0x00000004
#define CONTEXT_FLOATING_POINT          0x00000008
#define CONTEXT_FULL                    0x0000000F

#define EXCEPTION_MAXIMUM_PARAMETERS    15
#define END_OF_CHAIN                    ((PEXCEPTIONREGISTRATIONRECORD)-1)

#pragma pack(push, 1)
typedef struct _FPREG { ULONG losig; ULONG hisig; USHORT signexp; } FPREG, *PFPREG;
#pragma pack(pop)

typedef struct _CONTEXT {
    ULONG ContextFlags;
    ULONG ctx_env[7];
    FPREG ctx_stack[8];
    ULONG ctx_SegGs;
    ULONG ctx_SegFs;
    ULONG ctx_SegEs;
    ULONG ctx_SegDs;
    ULONG ctx_RegEdi;
    ULONG ctx_RegEsi;
    ULONG ctx_RegEax;
    ULONG ctx_RegEbx;
    ULONG ctx_RegEcx;
    ULONG ctx_RegEdx;
    ULONG ctx_RegEbp;
    ULONG ctx_RegEip;
    ULONG ctx_SegCs;
    ULONG ctx_EFlags;
    ULONG ctx_RegEsp;
    ULONG ctx_SegSs;
} CONTEXTRECORD, *PCONTEXTRECORD;

typedef struct _EXCEPTIONREPORTRECORD {
    ULONG ExceptionNum;
    ULONG fHandlerFlags;
    struct _EXCEPTIONREPORTRECORD *NestedExceptionReportRecord;
    PVOID ExceptionAddress;
    ULONG cParameters;
    ULONG ExceptionInfo[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTIONREPORTRECORD, *PEXCEPTIONREPORTRECORD;

struct _EXCEPTIONREGISTRATIONRECORD;
typedef ULONG (*_ERR)(PEXCEPTIONREPORTRECORD, struct _EXCEPTIONREGISTRATIONRECORD *,
                      PCONTEXTRECORD, PVOID);
typedef _ERR ERR;

typedef struct _EXCEPTIONREGISTRATIONRECORD {
    struct _EXCEPTIONREGISTRATIONRECORD *prev_structure;
    _ERR ExceptionHandler;
} EXCEPTIONREGISTRATIONRECORD, *PEXCEPTIONREGISTRATIONRECORD;

/* Information blocks. */
typedef struct _TIB2 {
    ULONG  tib2_ultid;
    ULONG  tib2_ulpri;
    ULONG  tib2_version;
    USHORT tib2_usMCCount;
    USHORT tib2_fMCForceFlag;
} TIB2, *PTIB2;

typedef struct _TIB {
    PEXCEPTIONREGISTRATIONRECORD tib_pexchain;
    PVOID tib_pstack;
    PVOID tib_pstacklimit;
    PTIB2 tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;
} TIB, *PTIB;

typedef struct _PIB {
    ULONG pib_ulpid;
    ULONG pib_ulppid;
    ULONG pib_hmte;
    PCHAR pib_pchcmd;
    PCHAR pib_pchenv;
    ULONG pib_flstatus;
    ULONG pib_ultype;
} PIB, *PPIB;

#pragma pack(push, 1)
typedef struct _GINFOSEG {
    ULONG  time;
    ULONG  msecs;
    UCHAR  hour;
    UCHAR  minutes;
    UCHAR  seconds;
    UCHAR  hundredths;
    USHORT timezone;
    USHORT cusecTimerInterval;
    UCHAR  day;
    UCHAR  month;
    USHORT year;
    UCHAR  weekday;
    UCHAR  uchMajorVersion;
    UCHAR  uchMinorVersion;
    UCHAR  chRevisionLetter;
    UCHAR  sgCurrent;
    UCHAR  sgMax;
    UCHAR  cHugeShift;
    UCHAR  fProtectModeOnly;
    USHORT pidForeground;
    UCHAR  fDynamicSched;
    UCHAR  csecMaxWait;
    USHORT cmsecMinSlice;
    USHORT cmsecMaxSlice;
    USHORT bootdrive;
    UCHAR  amecRAS[32];
    UCHAR  csgWindowableVioMax;
    UCHAR  csgPMMax;
} GINFOSEG, *PGINFOSEG;

typedef struct _LINFOSEG {
    USHORT pidCurrent;
    USHORT pidParent;
    USHORT prtyCurrent;
    USHORT tidCurrent;      /* per thread: read it with __os2_tid() */
    USHORT sgCurrent;
    UCHAR  rfProcStatus;
    UCHAR  dummy1;
    USHORT fForeground;
    UCHAR  typeProcess;
    UCHAR  dummy2;
    USHORT selEnvironment;
    USHORT offCmdLine;
    USHORT cbDataSegment;
    USHORT cbStack;
    USHORT cbHeap;
    USHORT hmod;
    USHORT selDS;
} LINFOSEG, *PLINFOSEG;
#pragma pack(pop)

/* rfProcStatus bits. */
#define LIS_PS_EXITLIST                 0x01

/* Packed: 11 bytes, every field at its natural offset. */
#pragma pack(push, 1)
typedef struct _DATETIME {
    UCHAR  hours;
    UCHAR  minutes;
    UCHAR  seconds;
    UCHAR  hundredths;
    UCHAR  day;
    UCHAR  month;
    USHORT year;
    SHORT  timezone;
    UCHAR  weekday;
} DATETIME, *PDATETIME;
#pragma pack(pop)

/* Packed file date and time (FAT layout). */
typedef struct _FDATE {
    USHORT day   : 5;
    USHORT month : 4;
    USHORT year  : 7;       /* since 1980 */
} FDATE, *PFDATE;

typedef struct _FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours   : 5;
} FTIME, *PFTIME;

/* DosOpen: what to do when the file exists / is new (fsOpenFlags). */
#define OPEN_ACTION_FAIL_IF_EXISTS      0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS      0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS   0x0002
#define OPEN_ACTION_FAIL_IF_NEW         0x0000
#define OPEN_ACTION_CREATE_IF_NEW       0x0010
/* DosOpen modes (fsOpenMode), also the state of DosQueryFHState. */
#define OPEN_ACCESS_READONLY            0x0000
#define OPEN_ACCESS_WRITEONLY           0x0001
#define OPEN_ACCESS_READWRITE           0x0002
#define OPEN_SHARE_DENYREADWRITE        0x0010
#define OPEN_SHARE_DENYWRITE            0x0020
#define OPEN_SHARE_DENYREAD             0x0030
#define OPEN_SHARE_DENYNONE             0x0040
#define OPEN_FLAGS_NOINHERIT            0x0080
#define OPEN_FLAGS_SEQUENTIAL           0x0100
#define OPEN_FLAGS_RANDOM               0x0200
#define OPEN_FLAGS_RANDOMSEQUENTIAL     0x0300
#define OPEN_FLAGS_NO_CACHE             0x1000
#define OPEN_FLAGS_FAIL_ON_ERROR        0x2000
#define OPEN_FLAGS_WRITE_THROUGH        0x4000
#define OPEN_FLAGS_DASD                 0x8000
/* DosOpen's action taken. */
#define FILE_EXISTED                    1
#define FILE_CREATED                    2
#define FILE_TRUNCATED                  3
/* File attributes. */
#define FILE_NORMAL                     0x0000
#define FILE_READONLY                   0x0001
#define FILE_HIDDEN                     0x0002
#define FILE_SYSTEM                     0x0004
#define FILE_DIRECTORY                  0x0010
#define FILE_ARCHIVED                   0x0020
/* DosSetFilePtr origins. */
#define FILE_BEGIN                      0
#define FILE_CURRENT                    1
#define FILE_END                        2
/* DosQueryPathInfo levels. */
#define FIL_STANDARD                    1

/* 64-bit file sizes and positions (DosOpenL, DosSetFilePtrL). */
__extension__ typedef long long LONGLONG, *PLONGLONG;

/* DosQueryHType: handle types and device attribute bits. */
#define HANDTYPE_FILE                   0x0000
#define HANDTYPE_DEVICE                 0x0001
#define HANDTYPE_PIPE                   0x0002
#define DEVATTR_STDIN                   0x0001
#define DEVATTR_STDOUT                  0x0002
#define DEVATTR_NUL                     0x0004
#define DEVATTR_CLOCK                   0x0008

/* DosEnumAttribute: reference types, level, and the entries it returns
   (each at a 4-byte aligned offset from the previous one). */
#define ENUMEA_REFTYPE_FHANDLE          0
#define ENUMEA_REFTYPE_PATH             1
#define ENUMEA_LEVEL_NO_VALUE           1

typedef struct _DENA2 {
    ULONG  oNextEntryOffset;    /* 0 in the last entry */
    BYTE   fEA;
    BYTE   cbName;
    USHORT cbValue;
    CHAR   szName[1];
} DENA2, *PDENA2;

/* DosQueryCtryInfo: the country and code page asked for (0: the process's)
   and the 44-byte record it answers with. */
typedef struct _COUNTRYCODE {
    ULONG country;
    ULONG codepage;
} COUNTRYCODE, *PCOUNTRYCODE;

typedef struct _COUNTRYINFO {
    ULONG  country;
    ULONG  codepage;
    ULONG  fsDateFmt;               /* 0 mm/dd/yy, 1 dd/mm/yy, 2 yy/mm/dd */
    CHAR   szCurrency[5];
    CHAR   szThousandsSeparator[2];
    CHAR   szDecimal[2];
    CHAR   szDateSeparator[2];
    CHAR   szTimeSeparator[2];
    UCHAR  fsCurrencyFmt;           /* bit 0: symbol follows; bit 1: space between */
    UCHAR  cDecimalPlace;
    UCHAR  fsTimeFmt;               /* 0 12-hour, 1 24-hour */
    USHORT abReserved1[2];
    CHAR   szDataSeparator[2];
    USHORT abReserved2[5];
} COUNTRYINFO, *PCOUNTRYINFO;

typedef struct _FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;

/*
 * The file system's information levels and records.  Records that OS/2
 * packs are packed here; the offsets are checked below.
 */
#define FIL_QUERYEASIZE                 2   /* also the level that sets EAs */
#define FIL_QUERYEASFROMLIST            3
#define FIL_QUERYFULLNAME               5
#define FIL_STANDARDL                   11
#define FIL_QUERYEASIZEL                12
#define FIL_QUERYEASFROMLISTL           13
#define DSPI_WRTTHRU                    0x0010  /* DosSetPathInfo: write through */
#define CCHMAXPATH                      260
#define CCHMAXPATHCOMP                  256

/* DosFindFirst: search handles, and attributes an entry must have
   (the low byte says which ones it may have). */
#define HDIR_SYSTEM                     1
#define HDIR_CREATE                     0xFFFFFFFFUL
#define MUST_HAVE_READONLY              (FILE_READONLY << 8)
#define MUST_HAVE_HIDDEN                (FILE_HIDDEN << 8)
#define MUST_HAVE_SYSTEM                (FILE_SYSTEM << 8)
#define MUST_HAVE_DIRECTORY             (FILE_DIRECTORY << 8)
#define MUST_HAVE_ARCHIVED              (FILE_ARCHIVED << 8)

/* Extended attributes: the critical flag and the standard value types
   (a value starts with its 16-bit type and, for these, a 16-bit length). */
#define FEA_NEEDEA                      0x80
#define EAT_BINARY                      0xFFFE
#define EAT_ASCII                       0xFFFD
#define EAT_BITMAP                      0xFFFB
#define EAT_METAFILE                    0xFFFA
#define EAT_ICON                        0xFFF9
#define EAT_EA                          0xFFEE
#define EAT_MVMT                        0xFFDF
#define EAT_MVST                        0xFFDE
#define EAT_ASN1                        0xFFDD

/* DosQueryFSAttach levels and attach types; DosQueryFSInfo levels. */
#define FSAIL_QUERYNAME                 1
#define FSAIL_DEVNUMBER                 2
#define FSAIL_DRVNUMBER                 3
#define FSAT_CHARDEV                    1
#define FSAT_PSEUDODEV                  2
#define FSAT_LOCALDRV                   3
#define FSAT_REMOTEDRV                  4
#define FSIL_ALLOC                      1
#define FSIL_VOLSER                     2

#pragma pack(push, 1)
typedef struct _FILESTATUS4 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    ULONG cbList;           /* size of the file's whole FEA2 list; 4 without EAs */
} FILESTATUS4, *PFILESTATUS4;

typedef struct _FILESTATUS3L {
    FDATE    fdateCreation;
    FTIME    ftimeCreation;
    FDATE    fdateLastAccess;
    FTIME    ftimeLastAccess;
    FDATE    fdateLastWrite;
    FTIME    ftimeLastWrite;
    LONGLONG cbFile;
    LONGLONG cbFileAlloc;
    ULONG    attrFile;
} FILESTATUS3L, *PFILESTATUS3L;

typedef struct _FILESTATUS4L {
    FDATE    fdateCreation;
    FTIME    ftimeCreation;
    FDATE    fdateLastAccess;
    FTIME    ftimeLastAccess;
    FDATE    fdateLastWrite;
    FTIME    ftimeLastWrite;
    LONGLONG cbFile;
    LONGLONG cbFileAlloc;
    ULONG    attrFile;
    ULONG    cbList;
} FILESTATUS4L, *PFILESTATUS4L;

/* Entries of a search buffer: each is followed by the next at
   oNextEntryOffset (0 in the last one); the name has cchName characters
   and its NUL.  At FIL_QUERYEASFROMLIST[L] the buffer starts with the
   EAOP2 naming the EAs wanted, and each entry holds, behind attrFile, the
   FEA2 list of those EAs and then cchName and the name. */
typedef struct _FILEFINDBUF3 {
    ULONG oNextEntryOffset;
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR  achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;

typedef struct _FILEFINDBUF4 {
    ULONG oNextEntryOffset;
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    ULONG cbList;
    UCHAR cchName;
    CHAR  achName[CCHMAXPATHCOMP];
} FILEFINDBUF4, *PFILEFINDBUF4;

typedef struct _FILEFINDBUF3L {
    ULONG    oNextEntryOffset;
    FDATE    fdateCreation;
    FTIME    ftimeCreation;
    FDATE    fdateLastAccess;
    FTIME    ftimeLastAccess;
    FDATE    fdateLastWrite;
    FTIME    ftimeLastWrite;
    LONGLONG cbFile;
    LONGLONG cbFileAlloc;
    ULONG    attrFile;
    UCHAR    cchName;
    CHAR     achName[CCHMAXPATHCOMP];
} FILEFINDBUF3L, *PFILEFINDBUF3L;

typedef struct _FILEFINDBUF4L {
    ULONG    oNextEntryOffset;
    FDATE    fdateCreation;
    FTIME    ftimeCreation;
    FDATE    fdateLastAccess;
    FTIME    ftimeLastAccess;
    FDATE    fdateLastWrite;
    FTIME    ftimeLastWrite;
    LONGLONG cbFile;
    LONGLONG cbFileAlloc;
    ULONG    attrFile;
    ULONG    cbList;
    UCHAR    cchName;
    CHAR     achName[CCHMAXPATHCOMP];
} FILEFINDBUF4L, *PFILEFINDBUF4L;

/* EA lists: a 32-bit total length, then entries each at a 4-byte aligned
   offset from the previous one (oNextEntryOffset, 0 in the last).  An
   FEA2's value (cbValue bytes) follows its name and the name's NUL. */
typedef struct _GEA2 {
    ULONG oNextEntryOffset;
    BYTE  cbName;
    CHAR  szName[1];
} GEA2, *PGEA2;

typedef struct _GEA2LIST {
    ULONG cbList;
    GEA2  list[1];
} GEA2LIST, *PGEA2LIST;

typedef struct _FEA2 {
    ULONG  oNextEntryOffset;
    BYTE   fEA;
    BYTE   cbName;
    USHORT cbValue;
    CHAR   szName[1];
} FEA2, *PFEA2;

typedef struct _FEA2LIST {
    ULONG cbList;
    FEA2  list[1];
} FEA2LIST, *PFEA2LIST;

/* The EAs to query (fpGEA2List, in) or to set (fpFEA2List); a query's
   answer goes to fpFEA2List, whose cbList gives the room on entry.
   oError: offset of the entry that was refused. */
typedef struct _EAOP2 {
    PGEA2LIST fpGEA2List;
    PFEA2LIST fpFEA2List;
    ULONG     oError;
} EAOP2, *PEAOP2;

/* DosQueryFSAttach's answer: szName (cbName characters and a NUL), then
   szFSDName (the file-system name), then cbFSAData bytes of attach data. */
typedef struct _FSQBUFFER2 {
    USHORT iType;
    USHORT cbName;
    USHORT cbFSDName;
    USHORT cbFSAData;
    UCHAR  szName[1];
    UCHAR  szFSDName[1];
    UCHAR  rgFSAData[1];
} FSQBUFFER2, *PFSQBUFFER2;

typedef struct _FSALLOCATE {
    ULONG  idFileSystem;
    ULONG  cSectorUnit;
    ULONG  cUnit;
    ULONG  cUnitAvail;
    USHORT cbSector;
} FSALLOCATE, *PFSALLOCATE;

typedef struct _VOLUMELABEL {
    BYTE cch;
    CHAR szVolLabel[12];
} VOLUMELABEL, *PVOLUMELABEL;

typedef struct _FSINFO {
    ULONG       ulVSN;      /* volume serial number */
    VOLUMELABEL vol;
} FSINFO, *PFSINFO;
#pragma pack(pop)


typedef struct _RESULTCODES {
    ULONG codeTerminate;
    ULONG codeResult;
} RESULTCODES, *PRESULTCODES;

/*
 * Selectors of the information segments.  DOSCALLS exports them as absolute
 * symbols (ordinals 217 and 216): the address of the symbol is the value.
 */
extern char DosGlobalSeg[];
extern char DosLocalSeg[];
#define OS2_SEL2FLAT(sel)   ((PVOID)((((ULONG)(sel)) * 8192UL) & 0x1FFF0000UL))

/* Threads, processes, exit. */
VOID   APIENTRY DosExit(ULONG action, ULONG result);
APIRET APIENTRY DosExitList(ULONG ordercode, PFNEXITLIST pfn);
APIRET APIENTRY DosGetInfoBlocks(PTIB *pptib, PPIB *pppib);
APIRET APIENTRY DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack);
APIRET APIENTRY DosKillThread(TID tid);
APIRET APIENTRY DosSuspendThread(TID tid);
APIRET APIENTRY DosResumeThread(TID tid);
APIRET APIENTRY DosWaitThread(PTID ptid, ULONG option);
APIRET APIENTRY DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG PorTid);
APIRET APIENTRY DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg,
                           PCSZ pEnv, PRESULTCODES pRes, PCSZ pName);
APIRET APIENTRY DosWaitChild(ULONG action, ULONG option, PRESULTCODES pres, PPID ppid, PID pid);
APIRET APIENTRY DosKillProcess(ULONG action, PID pid);
APIRET APIENTRY DosVerifyPidTid(PID pid, TID tid);
APIRET APIENTRY DosSleep(ULONG msec);
APIRET APIENTRY DosEnterMustComplete(PULONG pulNesting);
APIRET APIENTRY DosExitMustComplete(PULONG pulNesting);
APIRET APIENTRY DosError(ULONG error);
APIRET APIENTRY DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);

/* DosQuerySysState at the process level: one record per process of the
   system, each followed by its thread records; a record of another type
   ends the list. */
#define QS_PROCESS          0x0001
#define QS_THREAD           0x0002
#define QS_END              0x0000
#define QS_STATE_READY      1
#define QS_STATE_BLOCKED    2
#define QS_STATE_SUSPENDED  3
#define QS_STATE_RUNNING    5
typedef struct _QSTREC {
    ULONG  RecType;             /* QS_THREAD */
    USHORT tid;                 /* 1 for the first thread, then in the host's order */
    USHORT slot;
    ULONG  sleepid;
    ULONG  priority;
    ULONG  systime;             /* milliseconds */
    ULONG  usertime;
    UCHAR  state;               /* QS_STATE_* */
    UCHAR  bReserved;
    USHORT usReserved;
} QSTREC, *PQSTREC;
typedef struct _QSPREC {
    ULONG   RecType;            /* QS_PROCESS */
    PQSTREC pThrdRec;           /* its threads, right after it */
    USHORT  pid;
    USHORT  ppid;
    ULONG   type;
    ULONG   stat;
    ULONG   sgid;
    USHORT  hMte;
    USHORT  cTCB;               /* its thread records */
} QSPREC, *PQSPREC;
APIRET APIENTRY DosQuerySysState(ULONG EntityList, ULONG EntityLevel, PID pid, TID tid, PVOID pDataBuf,
                                 ULONG cbBuf);

/* Memory. */
APIRET APIENTRY DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET APIENTRY DosAllocSharedMem(PPVOID ppb, PCSZ pszName, ULONG cb, ULONG flag);
APIRET APIENTRY DosGetSharedMem(PVOID pb, ULONG flag);
APIRET APIENTRY DosGetNamedSharedMem(PPVOID ppb, PCSZ pszName, ULONG flag);
APIRET APIENTRY DosGiveSharedMem(PVOID pb, PID pid, ULONG flag);
APIRET APIENTRY DosQueryMem(PVOID pb, PULONG pcb, PULONG pFlag);
APIRET APIENTRY DosSetMem(PVOID pb, ULONG cb, ULONG flag);
APIRET APIENTRY DosFreeMem(PVOID pb);
APIRET APIENTRY DosAllocThreadLocalMemory(ULONG cb, PULONG *p);
APIRET APIENTRY DosFreeThreadLocalMemory(ULONG *p);
/*
 * The toolchain's notice that private pages are about to be written whole
 * at once (a fork child filling in its copy of the parent's memory): the
 * layer may back them in units larger than a page.  ERROR_INVALID_ADDRESS
 * when the range is not within one private object of this process.
 */
APIRET APIENTRY __os2_mem_filling(PVOID pb, ULONG cb);

/* Semaphores. */
APIRET APIENTRY DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState);
APIRET APIENTRY DosOpenEventSem(PCSZ pszName, PHEV phev);
APIRET APIENTRY DosCloseEventSem(HEV hev);
APIRET APIENTRY DosResetEventSem(HEV hev, PULONG pulPostCt);
APIRET APIENTRY DosPostEventSem(HEV hev);
APIRET APIENTRY DosWaitEventSem(HEV hev, ULONG ulTimeout);
APIRET APIENTRY DosQueryEventSem(HEV hev, PULONG pulPostCt);
APIRET APIENTRY DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState);
APIRET APIENTRY DosOpenMutexSem(PCSZ pszName, PHMTX phmtx);
APIRET APIENTRY DosCloseMutexSem(HMTX hmtx);
APIRET APIENTRY DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET APIENTRY DosReleaseMutexSem(HMTX hmtx);
APIRET APIENTRY DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount);

/* Modules. */
APIRET APIENTRY DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod);
APIRET APIENTRY DosFreeModule(HMODULE hmod);
APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN *ppfn);
APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);
APIRET APIENTRY DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod);
APIRET APIENTRY DosQueryModFromEIP(HMODULE *phMod, ULONG *pObjNum, ULONG BuffLen, PCHAR pBuff,
                                   ULONG *pOffset, ULONG Address);
/*
 * The module entry protocol of the toolchain: a module's ELF start-up code
 * runs its entry (attach) and reports the result here with any address
 * inside the module.  A failure makes DosLoadModule of that load return
 * ERROR_INIT_ROUTINE_FAILED; a failure of a module loaded with the program
 * ends the process with code 255 before the program starts.
 */
VOID APIENTRY __os2_module_result(PVOID pvAddressInModule, ULONG fOk);
/*
 * The frame tables of the executable or module that holds an address, for
 * the compiler's unwinder: the mapping holding the address, the header of
 * its sorted frame-description table, and the base of data-relative entries
 * (its global offset table).  ERROR_INVALID_ADDRESS when no module holds
 * the address or the module has no table.
 */
typedef struct _MODFRAMES {
    PVOID pvStart, pvEnd;
    PVOID pvFrameHdr;
    PVOID pvDataBase;
} MODFRAMES, *PMODFRAMES;
APIRET APIENTRY __os2_module_frames(ULONG ulAddress, PMODFRAMES pFrames);

/* Exceptions. */
APIRET APIENTRY DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec);
APIRET APIENTRY DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec);
APIRET APIENTRY DosRaiseException(PEXCEPTIONREPORTRECORD pexcept);
APIRET APIENTRY DosUnwindException(PEXCEPTIONREGISTRATIONRECORD phandler, PVOID pTargetIP,
                                   PEXCEPTIONREPORTRECORD pERepRec);

/* Files (standard handles). */
APIRET APIENTRY DosWrite(HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET APIENTRY DosFindClose(HDIR hDir);
/* Opening files and directories (peaop2: extended attributes to set; NULL). */
APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
                        ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
APIRET APIENTRY DosClose(HFILE hFile);
APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET APIENTRY DosResetBuffer(HFILE hFile);
/* *phfNew 0xFFFFFFFF: a new handle number; else that number (closed first). */
APIRET APIENTRY DosDupHandle(HFILE hFile, PHFILE phfNew);
APIRET APIENTRY DosSetMaxFH(ULONG cFH);
APIRET APIENTRY DosQueryFHState(HFILE hFile, PULONG pMode);
APIRET APIENTRY DosSetFHState(HFILE hFile, ULONG mode);
APIRET APIENTRY DosCreateDir(PCSZ pszDirName, PVOID peaop2);
APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
/* DosQueryPathInfo of a standard or EA-size level and of FIL_QUERYFULLNAME
 * answered from one resolution of the name (one look at what changed):
 * the level's errors first, then ERROR_BUFFER_OVERFLOW for the full name.
 */
APIRET APIENTRY __os2_path_info(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                                PSZ pszFullName, ULONG cbFullName);
/* DosRead and DosWrite at the offset ibAt, the handle's position left as it
 * is: ERROR_SEEK_ON_DEVICE, nothing moved, for a handle without a position
 * (a device, a pipe, a socket), ERROR_NEGATIVE_SEEK before the start;
 * otherwise DosRead's and DosWrite's codes.
 */
APIRET APIENTRY __os2_read_at(HFILE hFile, PVOID pBuffer, ULONG cbRead, LONGLONG ibAt, PULONG pcbActual);
APIRET APIENTRY __os2_write_at(HFILE hFile, PVOID pBuffer, ULONG cbWrite, LONGLONG ibAt, PULONG pcbActual);
APIRET APIENTRY DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET APIENTRY DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
APIRET APIENTRY DosMove(PCSZ pszOld, PCSZ pszNew);
APIRET APIENTRY DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOption);
APIRET APIENTRY DosDelete(PCSZ pszFile);
/* cbFile: initial size of a created or replaced file. */
APIRET APIENTRY DosOpenL(PCSZ pszFileName, PHFILE phf, PULONG pulAction, LONGLONG cbFile, ULONG ulAttribute,
                         ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
APIRET APIENTRY DosSetFilePtrL(HFILE hFile, LONGLONG ib, ULONG method, PLONGLONG ibActual);
APIRET APIENTRY DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);
/* cb: the pipe's buffer size (0: the default).  Both handles are inherited. */
APIRET APIENTRY DosCreatePipe(PHFILE phfRead, PHFILE phfWrite, ULONG cb);
APIRET APIENTRY DosQueryNPHState(HFILE hpipe, PULONG pState);
APIRET APIENTRY DosWaitNPipe(PCSZ pszName, ULONG ulTimeout);
/* Deletes without keeping a recoverable copy. */
APIRET APIENTRY DosForceDelete(PCSZ pszFile);
/* pvFile: a PHFILE (ENUMEA_REFTYPE_FHANDLE) or a path; *pcEntries in: the
   number wanted (0xFFFFFFFF: as many as fit), out: the number returned. */
APIRET APIENTRY DosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf, ULONG cbBuf,
                                 PULONG pcEntries, ULONG ulInfoLevel);
/* Directory searches: *phdir HDIR_CREATE (a new handle), HDIR_SYSTEM or a
   handle of the process (searched again); *pcFileNames in: the most
   entries wanted, out: the number returned. */
APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                             PULONG pcFileNames, ULONG ulInfoLevel);
APIRET APIENTRY DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames);
APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
APIRET APIENTRY DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET APIENTRY DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                               ULONG flOptions);
APIRET APIENTRY DosDeleteDir(PCSZ pszDir);
APIRET APIENTRY DosSetCurrentDir(PCSZ pszDir);
APIRET APIENTRY DosSetDefaultDisk(ULONG disknum);
/* pszDeviceName: "X:" or a device name (FSAIL_QUERYNAME); ulOrdinal: the
   number of the drive or device for the other levels. */
APIRET APIENTRY DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel, PFSQBUFFER2 pfsqb,
                                 PULONG pcbBuffLength);
APIRET APIENTRY DosQueryFSInfo(ULONG disknum, ULONG ulFSInfoLevel, PVOID pBuf, ULONG cbBuf);
APIRET APIENTRY DosScanEnv(PCSZ pszName, PCSZ *ppszValue);
/* 1: writes every file buffer to disk, the system keeps running. */
APIRET APIENTRY DosShutdown(ULONG ulReserved);
/* National-language information. */
APIRET APIENTRY DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP);
APIRET APIENTRY DosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual);
#define DCPY_EXISTING                   0x00000001

/* Time. */
APIRET APIENTRY DosGetDateTime(PDATETIME pdt);
APIRET APIENTRY DosSetDateTime(PDATETIME pdt);
APIRET APIENTRY DosTmrQueryFreq(PULONG pulTmrFreq);
APIRET APIENTRY DosTmrQueryTime(PQWORD pqwTmrTime);

/* Process dumps and system control. */
#define DDP_DISABLEPROCDUMP             0x00000000
#define DDP_ENABLEPROCDUMP              0x00000001
#define DDP_PERFORMPROCDUMP             0x00000002
/* DosDumpProcess: dumping was switched off with DDP_DISABLEPROCDUMP. */
#define ERROR_PROCDUMP_DISABLED         70006
APIRET APIENTRY DosDumpProcess(ULONG ulFlag, ULONG ulDrive, PID pid);
/* Function 2: answers ERROR_INVALID_FUNCTION while a debugger traces the process. */
#define SYSCTL_DEBUGGER_QUERY           2
APIRET APIENTRY DosSysCtl(ULONG ulFunction, ULONG ulParam);


/* The handle limit: *pcbReqCount handles more (negative: fewer); the new
   total comes back in *pcbCurMaxFH. */
APIRET APIENTRY DosSetRelMaxFH(PLONG pcbReqCount, PULONG pcbCurMaxFH);

/* File sizes.  Space a file grows by reads as zeros unless the drive's file
   system leaves it as it was. */
APIRET APIENTRY DosSetFileSize(HFILE hFile, ULONG cbSize);
APIRET APIENTRY DosSetFileSizeL(HFILE hFile, LONGLONG cbSize);

/* Byte-range locks, owned by the handle that made them.  The unlock range
   (a range of 0 bytes: none) is released before the lock range is taken;
   ulTimeout 0 fails at once, SEM_INDEFINITE_WAIT waits; fl bit 0 makes the
   lock shared.  A lock of the 32-bit call whose range is 0xFFFFFFFF covers
   the largest range it can name. */
typedef struct _FILELOCK {
    LONG lOffset;
    LONG lRange;
} FILELOCK, *PFILELOCK;

typedef struct _FILELOCKL {
    LONGLONG lOffset;
    LONGLONG lRange;
} FILELOCKL, *PFILELOCKL;

#define LOCKING_SHARED                  0x0001
APIRET APIENTRY DosSetFileLocks(HFILE hFile, PFILELOCK pflUnlock, PFILELOCK pflLock, ULONG ulTimeout, ULONG fl);
APIRET APIENTRY DosSetFileLocksL(HFILE hFile, PFILELOCKL pflUnlock, PFILELOCKL pflLock, ULONG ulTimeout,
                                 ULONG fl);

/* Named pipes "\PIPE\name" (either slash, any case).  A server creates an
   instance, makes it wait for a client (DosConnectNPipe) and ends the
   conversation (DosDisConnectNPipe); a client opens the name with DosOpen. */
typedef LHANDLE HPIPE, *PHPIPE;
/* Open mode of DosCreateNPipe. */
#define NP_ACCESS_INBOUND               0x0000
#define NP_ACCESS_OUTBOUND              0x0001
#define NP_ACCESS_DUPLEX                0x0002
#define NP_NOINHERIT                    0x0080
#define NP_NOWRITEBEHIND                0x4000
/* Pipe mode of DosCreateNPipe, also the state of DosQueryNPHState. */
#define NP_UNLIMITED_INSTANCES          0x00FF
#define NP_READMODE_BYTE                0x0000
#define NP_READMODE_MESSAGE             0x0100
#define NP_TYPE_BYTE                    0x0000
#define NP_TYPE_MESSAGE                 0x0400
#define NP_END_CLIENT                   0x0000
#define NP_END_SERVER                   0x4000
#define NP_WAIT                         0x0000
#define NP_NOWAIT                       0x8000
/* DosWaitNPipe time-outs. */
#define NP_DEFAULT_WAIT                 0x00000000UL
#define NP_INDEFINITE_WAIT              0xFFFFFFFFUL
/* msec: the wait of a DosWaitNPipe with NP_DEFAULT_WAIT (0: 50 ms). */
APIRET APIENTRY DosCreateNPipe(PCSZ pszName, PHPIPE pHpipe, ULONG ulOpenMode, ULONG ulPipeMode, ULONG cbOutbuf,
                               ULONG cbInbuf, ULONG msec);
APIRET APIENTRY DosConnectNPipe(HPIPE hpipe);
APIRET APIENTRY DosDisConnectNPipe(HPIPE hpipe);

/*
 * 16-bit addresses.  Memory below 512 MB is tiled: the 64 KB block at
 * address n * 64 KB is selector n * 8 + 7 (a local descriptor, ring 3), so
 * a flat address is the 16:16 address (selector << 16) | (address & 0xFFFF).
 * Blocks holding code are 16-bit code segments, the others 16-bit data
 * segments.  DosFlatToSel answers 0 for an address at or above 512 MB,
 * DosSelToFlat NULL for a far address that is not tiled.
 */
ULONG APIENTRY DosFlatToSel(PVOID pvFlat);
PVOID APIENTRY DosSelToFlat(ULONG ulFar);

/* The runtime's 32-to-16-bit call (zarvo6): pArgs is a 32-bit byte count
   followed by that many bytes, copied as they are onto the 16-bit stack; the
   result is the 16-bit function's DX:AX (DX high). */
ULONG _libc_thunk1(PVOID pArgs, ULONG pfn16);
ULONG _libc_32to16(PVOID pvFlat);
PVOID _libc_16to32(ULONG ulFar);

/*
 * The 16-bit keyboard and video services of the console (modules KBDCALLS
 * and VIOCALLS; 16-bit entry points, reached through the thunk).  Their
 * records are packed.
 */
typedef USHORT HKBD;
typedef USHORT HVIO;
#pragma pack(push, 1)
typedef struct _KBDKEYINFO {
    UCHAR  chChar;          /* the character; 0 or 0xE0 for an extended key */
    UCHAR  chScan;          /* the key's scan code */
    UCHAR  fbStatus;        /* KBDTRF_ bits */
    UCHAR  bNlsShift;
    USHORT fsState;         /* shift state */
    ULONG  time;            /* milliseconds of the system's counter */
} KBDKEYINFO, *PKBDKEYINFO;

typedef struct _KBDINFO {
    USHORT cb;              /* 10 */
    USHORT fsMask;          /* KEYBOARD_ bits */
    USHORT chTurnAround;
    USHORT fsInterim;
    USHORT fsState;
} KBDINFO, *PKBDINFO;

typedef struct _VIOMODEINFO {
    USHORT cb;              /* bytes the caller wants filled, up to 34 */
    UCHAR  fbType;
    UCHAR  color;
    USHORT col;
    USHORT row;
    USHORT hres;
    USHORT vres;
    UCHAR  fmt_ID;
    UCHAR  attrib;
    ULONG  buf_addr;
    ULONG  buf_length;
    ULONG  full_length;
    ULONG  partial_length;
    ULONG  ext_data_addr;
} VIOMODEINFO, *PVIOMODEINFO;
#pragma pack(pop)

/* KbdCharIn: wait for a key or not. */
#define IO_WAIT                         0
#define IO_NOWAIT                       1
/* KBDKEYINFO.fbStatus. */
#define KBDTRF_SHIFT_KEY_IN             0x01
#define KBDTRF_EXTENDED_CODE            0x02
#define KBDTRF_FINAL_CHAR_IN            0x40
#define KBDTRF_INTERIM_CHAR_IN          0x80
/* KBDINFO.fsMask. */
#define KEYBOARD_ECHO_ON                0x0001
#define KEYBOARD_ECHO_OFF               0x0002
#define KEYBOARD_BINARY_MODE            0x0004
#define KEYBOARD_ASCII_MODE             0x0008
/* VIOMODEINFO.fbType and color. */
#define VGMT_OTHER                      0x01
#define COLORS_16                       0x04
/* Ordinals of the 16-bit entry points. */
#define ORD_KBDCHARIN                   4
#define ORD_KBDGETSTATUS                10
#define ORD_KBDSETSTATUS                11
#define ORD_VIOGETMODE                  21
#define ORD_DOSSETSIGHANDLER            14
#define ORD_DOSFLAGPROCESS              15

/* Timers: post a shared event once after msec (DosAsyncTimer) or every
   msec (DosStartTimer), until stopped. */
typedef ULONG HTIMER, *PHTIMER;
#define ERROR_TS_SEMHANDLE              323
#define ERROR_TS_HANDLE                 326
#define ERROR_TS_NOTIMER                324
APIRET APIENTRY DosAsyncTimer(ULONG msec, ULONG hsem, PHTIMER phtimer);
APIRET APIENTRY DosStartTimer(ULONG msec, ULONG hsem, PHTIMER phtimer);
APIRET APIENTRY DosStopTimer(HTIMER htimer);

/* Console signals as XCPT_SIGNAL on thread 1 of the process with the focus:
   Ctrl-C (INTR), Ctrl-Break (BREAK; the host's quit key), and a console
   kill (KILLPROC; the host's hangup and terminate signals).  One of each
   kind is outstanding until acknowledged. */
#define SIG_UNSETFOCUS                  0
#define SIG_SETFOCUS                    1
#define ERROR_SIGNAL_REFUSED            156
#define ERROR_SIGNAL_PENDING            162
#define ERROR_INVALID_SIGNAL_NUMBER     209
#define ERROR_NESTING_TOO_DEEP          215
APIRET APIENTRY DosSetSignalExceptionFocus(BOOL32 flag, PULONG pulTimes);
APIRET APIENTRY DosSendSignalException(PID pid, ULONG exception);
APIRET APIENTRY DosAcknowledgeSignalException(ULONG ulSignalNum);

/* Process flags of the 16-bit signal interface (DosSetSigHandler and
   DosFlagProcess, DOSCALLS ordinals 14 and 15).  Thread 1 of a process that
   accepts a flag calls its 16-bit handler (usArg, usSigNum) at a safe point,
   never inside a must-complete section; a blocking call it was in returns
   ERROR_INTERRUPT.  Until the handler acknowledges, another flag of that kind
   gets ERROR_SIGNAL_PENDING (not yet handed to the handler) or
   ERROR_SIGNAL_REFUSED (being handled).  A flag for a process that has not
   yet chosen an action for it is kept until it does; SIGA_KILL and
   SIGA_IGNORE ignore it, SIGA_ERROR refuses it.  Only the flags' signal
   numbers (SIG_PFLG_A to C) are taken. */
#define SIG_PFLG_A                      5
#define SIG_PFLG_B                      6
#define SIG_PFLG_C                      7
#define SIGA_KILL                       0
#define SIGA_IGNORE                     1
#define SIGA_ACCEPT                     2
#define SIGA_ERROR                      3
#define SIGA_ACKNOWLEDGE                4
#define FLGP_SUBTREE                    0
#define FLGP_PID                        1
#define PFLG_A                          0
#define PFLG_B                          1
#define PFLG_C                          2

#ifdef __cplusplus
}
#endif

/* The layouts are checked where the language can (C11 and C++). */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#ifdef __cplusplus
#define OS2_STATIC_ASSERT static_assert
#else
#define OS2_STATIC_ASSERT _Static_assert
#endif
OS2_STATIC_ASSERT(sizeof(FILELOCK) == 8 && sizeof(FILELOCKL) == 16, "lock ranges");
OS2_STATIC_ASSERT(sizeof(FDATE) == 2 && sizeof(FTIME) == 2, "FDATE and FTIME are 16 bits");
OS2_STATIC_ASSERT(sizeof(FILESTATUS3) == 24 && __builtin_offsetof(FILESTATUS3, cbFile) == 12, "FILESTATUS3 layout");
OS2_STATIC_ASSERT(sizeof(FILESTATUS4) == 28 && __builtin_offsetof(FILESTATUS4, cbList) == 24, "FILESTATUS4 layout");
OS2_STATIC_ASSERT(sizeof(FILESTATUS3L) == 32 && __builtin_offsetof(FILESTATUS3L, attrFile) == 28, "FILESTATUS3L layout");
OS2_STATIC_ASSERT(sizeof(FILESTATUS4L) == 36 && __builtin_offsetof(FILESTATUS4L, cbList) == 32, "FILESTATUS4L layout");
OS2_STATIC_ASSERT(__builtin_offsetof(FILEFINDBUF3, cchName) == 28 && sizeof(FILEFINDBUF3) == 285, "FILEFINDBUF3 layout");
OS2_STATIC_ASSERT(__builtin_offsetof(FILEFINDBUF4, cchName) == 32 && sizeof(FILEFINDBUF4) == 289, "FILEFINDBUF4 layout");
OS2_STATIC_ASSERT(__builtin_offsetof(FILEFINDBUF3L, cchName) == 36 && sizeof(FILEFINDBUF3L) == 293, "FILEFINDBUF3L layout");
OS2_STATIC_ASSERT(__builtin_offsetof(FILEFINDBUF4L, cchName) == 40 && sizeof(FILEFINDBUF4L) == 297, "FILEFINDBUF4L layout");
OS2_STATIC_ASSERT(__builtin_offsetof(GEA2, szName) == 5 && __builtin_offsetof(GEA2LIST, list) == 4, "GEA2 layout");
OS2_STATIC_ASSERT(__builtin_offsetof(FEA2, cbValue) == 6 && __builtin_offsetof(FEA2, szName) == 8, "FEA2 layout");
OS2_STATIC_ASSERT(sizeof(EAOP2) == 12, "EAOP2 layout");
OS2_STATIC_ASSERT(__builtin_offsetof(FSQBUFFER2, szName) == 8, "FSQBUFFER2 layout");
OS2_STATIC_ASSERT(sizeof(FSALLOCATE) == 18 && sizeof(FSINFO) == 17, "FSALLOCATE and FSINFO layouts");
OS2_STATIC_ASSERT(sizeof(KBDKEYINFO) == 10 && __builtin_offsetof(KBDKEYINFO, fsState) == 4
                  && __builtin_offsetof(KBDKEYINFO, time) == 6, "KBDKEYINFO layout");
OS2_STATIC_ASSERT(sizeof(KBDINFO) == 10 && __builtin_offsetof(KBDINFO, fsState) == 8, "KBDINFO layout");
OS2_STATIC_ASSERT(sizeof(VIOMODEINFO) == 34 && __builtin_offsetof(VIOMODEINFO, col) == 4
                  && __builtin_offsetof(VIOMODEINFO, row) == 6 && __builtin_offsetof(VIOMODEINFO, buf_addr) == 14
                  && __builtin_offsetof(VIOMODEINFO, ext_data_addr) == 30, "VIOMODEINFO layout");
OS2_STATIC_ASSERT(sizeof(QSTREC) == 28 && __builtin_offsetof(QSTREC, state) == 24, "QSTREC layout");
OS2_STATIC_ASSERT(sizeof(QSPREC) == 28 && __builtin_offsetof(QSPREC, cTCB) == 26, "QSPREC layout");
#undef OS2_STATIC_ASSERT
#endif

#endif /* _OS2_H_ */
