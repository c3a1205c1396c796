/// @file
/// The reference logger library's Open options and error codes, for hosts:
/// `logger.Open(path, ZQLOG_APPEND)`. Another logger library may give the option and
/// its results other meanings; CZqxLogger passes them through unchanged.
#pragma once

/// Open's option: where a new log starts.
#define ZQLOG_APPEND 0  // after what the file already holds (the file is created if missing)
/// Open option: start the log in an emptied file.
#define ZQLOG_TRUNCATE 1  // in an emptied file

/// Results of Open, Close, Log and Logs; GetErrorMsg gives the text of each.
#define ZQLOG_OK 0
/// A NULL name, handle address or text array, a bad count or option.
#define ZQLOG_E_ARGUMENT (-1)  // NULL name, handle address or text array; bad count or option
/// The file could not be opened.
#define ZQLOG_E_OPEN (-2)  // the file could not be opened
/// No open log (a NULL handle).
#define ZQLOG_E_HANDLE (-3)  // no open log (NULL handle)
/// Writing the line failed.
#define ZQLOG_E_WRITE (-4)  // writing the line failed
/// Out of memory.
#define ZQLOG_E_MEMORY (-5)  // out of memory
/// Closing the file failed (the handle is freed all the same).
#define ZQLOG_E_CLOSE (-6)  // closing the file failed (the handle is freed all the same)
