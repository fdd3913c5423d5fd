// MD5 of buffers and files, and the system's key digest that leaves out the
// last input byte. Stateless and reentrant; any thread.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_MD5_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_MD5_H_

#include <cstddef>
#include <string>

// The standard MD5 of |size| bytes (size 0 allowed): 16 raw bytes into
// *digest. False only when |digest| is null, |data| is null with a size
// above 0, or the hash engine fails.
bool Md5Digest(const void* data, size_t size, std::string* digest);

// The standard MD5 of a file, read in small chunks, as 32 lower-case hex
// characters. On failure returns false and sets *error (when given) to
// "file path is empty", "file open failed", "file read failed",
// "md5 context starts failed error code:<n>" or "md5 finish failed! code:<n>".
bool Md5File(const std::string& path, std::string* digest, std::string* error);

// NOT an MD5 of the input: the MD5 of its first |size| - 1 bytes, i.e. the
// last byte is always left out (a one-byte input gives the MD5 of the empty
// message). Database keys and stored word-list digests were derived with
// this rule, so it must stay exactly as it is; use it only where such a
// stored value has to be reproduced, and Md5Digest everywhere else.
// 16 raw bytes into *digest. Fails with *error (when given) set to
// "input content is null", "input content_size is 0", "output md5 is null",
// or the hash engine's errors as in Md5File.
bool DigestWithoutLastByte(const void* data, int size, std::string* digest, std::string* error);

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_MD5_H_
