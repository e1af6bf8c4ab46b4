/* QK_Log: MD5 digests and Base64.
 *
 * Digests are written as 32 lower-case hexadecimal characters and a NUL: the
 * caller supplies at least 33 bytes. GetFileMD5 reads the file sequentially in
 * 2 MiB pieces and never holds it whole in memory; while it reads, other
 * handles may read the file but not write it, and a file another handle has
 * open for writing cannot be digested.
 *
 * Base64 uses the standard alphabet with "=" padding and no line breaks. Buffer
 * sizes are not passed: the encoder writes 4 * ceil(length / 3) characters and
 * a NUL; the decoder writes at most 3 bytes per 4 characters (a partial group
 * counts as 4) and a 0 byte after the data.
 *
 * Thread safety: everything here may run on any number of threads at once,
 * except that GetFileMD5Ex and GetFileMD5ExW answer in one process-wide buffer
 * that the next call of either overwrites: copy the text before calling again.
 *
 * Ownership: nothing is allocated for the caller. */
#ifndef QK_UTIL_H
#define QK_UTIL_H

#include "qk_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* MD5 of length bytes at data into out (33 bytes). Returns 1; returns 0 and
 * writes nothing when out is null, and 0 with out empty when data is null but
 * length is not 0. */
QK_API int GetDataMD5(const unsigned char* data, unsigned int length, char* out);

/* MD5 of the file at path (8-bit text in the ANSI code page) into out (33
 * bytes). Returns 1 on success; 0 when the file cannot be opened or a read
 * fails, and then out is left as it was. */
QK_API int GetFileMD5(const char* path, char* out);

/* GetFileMD5 into a process-wide 64-byte buffer; returns that buffer, which
 * holds the empty string when the digest could not be made. */
QK_API char* GetFileMD5Ex(const char* path);

/* GetFileMD5 and GetFileMD5Ex for a path in UTF-16, which can name any file
 * whatever the ANSI code page. GetFileMD5ExW answers in the same process-wide
 * buffer as GetFileMD5Ex. */
QK_API int GetFileMD5W(const QKWChar* path, char* out);
QK_API char* GetFileMD5ExW(const QKWChar* path);

/* Encodes length bytes of in as Base64 text into out, NUL-terminated. Returns
 * the number of characters, NUL not counted. A length of 0, a negative length,
 * a null in, or a length whose text would not fit an int writes only the NUL
 * and returns 0; a null out returns 0 and writes nothing. */
QK_API int QKBase64Encode(char* out, const unsigned char* in, int length);

/* Decodes Base64 text into out and writes a 0 byte after the data. length is
 * the number of characters to decode, -1 (or more than the text has) meaning
 * all of it up to its NUL; any other negative length decodes nothing. With a
 * length of 0 or more, at most that many characters of in are read (0: none),
 * so in need not be terminated when length does not pass its end. Returns
 * the number of bytes before that 0 byte. Characters outside the alphabet
 * (blanks, line ends, "=" inside the text) count as the value 0 and are not
 * skipped; a partial last group is completed with NULs, so "YWI" gives three
 * bytes "a", "b", 0. A null in decodes as empty text; a null out returns 0 and
 * writes nothing. */
QK_API int QKBase64Decode(unsigned char* out, const char* in, int length);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QK_UTIL_H */
