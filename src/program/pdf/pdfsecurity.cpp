// The file identifier every exported PDF carries and the standard security
// handler: RC4 with 40-bit keys (revision 2) or 128-bit keys (revision 3),
// keys derived with MD5 from the passwords, the permissions and the
// identifier.
//
// The passwords are wiped as soon as the O and U values and the file key
// are made; nothing of them ever reaches a debug line.
#include <cstring>

#include "common/common.h"
#include "documents/documents.h"
#include "pdf/pdf.h"

namespace {

// The padding of the standard security handler.
constexpr uint8_t kPadding[PDF_PADDEDSIZE] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// Extra MD5 passes that revision 3 adds to both the owner hash and the file key.
constexpr int kRehashes = 50;
constexpr int kReEncryptions = 19;

// Permission bits a restriction clears.
constexpr uint32_t kNoPrint = 4u | 2048u;
// Each restriction clears a pair of bits: the older, general permission and the finer one that
// revision 3 added beside it.
constexpr uint32_t kNoEdit = 8u | 1024u;
constexpr uint32_t kNoCopy = 16u | 512u;
constexpr uint32_t kNoForm = 32u | 256u;

// In bytes: 16 for 128-bit encryption, otherwise 5, which is 40 bits.
uint32_t keyLength(const PDFWriter *writer) { return writer->encryption == PDFENCRYPT_RC4_128 ? 16 : 5; }

void wipe(std::string &text) {
  // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
  // about to be released. The zeroing must precede clear(), which would set the loop's bound to 0.
  volatile char *bytes = text.data();
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
  text.clear();
  text.shrink_to_fit();
}

void wipeBytes(uint8_t *bytes, size_t length) {
  volatile uint8_t *at = bytes;
  for (size_t i = 0; i < length; ++i) at[i] = 0;
}

void rehash(uint8_t digest[16], int times) {
  for (int i = 0; i < times; ++i) md5_buffer(digest, 16, digest);
}

// RC4 once with the key, then with every key byte XOR i for i = 1 to 19.
void encryptRounds(const uint8_t *key, uint32_t keylength, uint8_t *data, uint32_t length) {
  rc4_encrypt_buffer(key, keylength, data, length, data);
  uint8_t round[16];
  for (int i = 1; i <= kReEncryptions; ++i) {
    // Each round starts again from the original key, not from the previous round's: a key byte
    // 0x3A becomes 0x3B for i = 1 and 0x38 for i = 2. The buffer's 16 bytes are the longest key
    // allowed here.
    for (uint32_t k = 0; k < keylength; ++k) round[k] = static_cast<uint8_t>(key[k] ^ i);
    rc4_encrypt_buffer(round, keylength, data, length, data);
  }
  wipeBytes(round, sizeof round);
}

// O is the padded user password encrypted under a key hashed from the owner password, so that
// whoever knows the owner password can get the user password back. It has to exist before
// makeFileKey, which hashes it.
void makeO(PDFWriter *writer, const uint8_t owner[32], const uint8_t user[32]) {
  uint8_t hash[16];
  md5_buffer(owner, PDF_PADDEDSIZE, hash);
  const bool strong = writer->encryption == PDFENCRYPT_RC4_128;
  if (strong) rehash(hash, kRehashes);
  std::memcpy(writer->O, user, PDF_PADDEDSIZE);
  if (strong)
    encryptRounds(hash, 16, writer->O, PDF_PADDEDSIZE);
  else
    rc4_encrypt_buffer(hash, 5, writer->O, PDF_PADDEDSIZE, writer->O);
  wipeBytes(hash, sizeof hash);
}

// The digest runs over 84 bytes in an order the standard fixes: user password, O, permissions,
// identifier. A reader repeats the same steps, so a change to any of these inputs after this point
// would make the file impossible to open.
void makeFileKey(PDFWriter *writer, const uint8_t user[32]) {
  md5_ctx context;
  md5_init_ctx(&context);
  md5_process_bytes(user, PDF_PADDEDSIZE, &context);
  md5_process_bytes(writer->O, PDF_PADDEDSIZE, &context);
  uint8_t permissions[4];
  // Lowest byte first, whatever the machine's byte order: permissions of -4 go in as FC FF FF FF.
  for (int i = 0; i < 4; ++i)
    permissions[i] = static_cast<uint8_t>(static_cast<uint32_t>(writer->permissions) >> (8 * i));
  md5_process_bytes(permissions, 4, &context);
  md5_process_bytes(writer->fileid, 16, &context);
  uint8_t digest[16];
  md5_finish_ctx(&context, digest);
  if (writer->encryption == PDFENCRYPT_RC4_128) rehash(digest, kRehashes);
  // A 40-bit key fills only the first 5 bytes; the rest of the field stays zero.
  std::memset(writer->filekey, 0, sizeof writer->filekey);
  std::memcpy(writer->filekey, digest, keyLength(writer));
  wipeBytes(digest, sizeof digest);
}

// U lets a reader check a password: it derives the file key, repeats this computation and
// compares. Revision 2 encrypts the bare padding, revision 3 a digest of the padding and the
// identifier, so the file key must be ready.
void makeU(PDFWriter *writer) {
  if (writer->encryption != PDFENCRYPT_RC4_128) {
    rc4_encrypt_buffer(writer->filekey, 5, kPadding, PDF_PADDEDSIZE, writer->U);
    return;
  }
  md5_ctx context;
  md5_init_ctx(&context);
  md5_process_bytes(kPadding, PDF_PADDEDSIZE, &context);
  md5_process_bytes(writer->fileid, 16, &context);
  md5_finish_ctx(&context, writer->U);
  encryptRounds(writer->filekey, 16, writer->U, 16);
  // Revision 3 defines only the first 16 bytes of U; the rest is filler that brings it to the 32
  // bytes pdf_encryption_write prints.
  std::memcpy(writer->U + 16, kPadding, 16);
}

// Hashes the document's name, output path, modification stamp and producer into 16 bytes. The time
// is packed with the hour in the top byte, then minute and second, so 0x0E1E0500 prints as 143005;
// the lowest byte is ignored.
void makeIdentifier(PDFWriter *writer) {
  const Document *document = writer->document;
  char name[VSTR_NAMESIZE * 4] = "";
  if (document) talvenor::vlm::nativeName(document->le.name, name, sizeof name);
  const uint32_t date = document ? document->modifieddate : 0;
  const uint32_t time = document ? document->modifiedtime : 0;
  char *text = TV_StringPrintF(writer->app, "%s at %s(D:%04u%02u%02u%02u%02u%02u)(%s for %s)", name,
                               writer->path.c_str(), date >> 16, (date >> 8) & 0xFF, date & 0xFF, time >> 24,
                               (time >> 16) & 0xFF, (time >> 8) & 0xFF, pdf_producer(), "Linux");
  // Cleared first so that a failed format leaves zeros instead of undefined or old bytes.
  std::memset(writer->fileid, 0, sizeof writer->fileid);
  if (!text) return;
  md5_buffer(text, std::strlen(text), writer->fileid);
  TV_FreeString(text);
}

std::string hexOf(const uint8_t *bytes, size_t length) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace

// Always fills 32 bytes: a password of 5 characters is followed by the first 27 bytes of the
// padding, an empty one gives the padding alone, and anything past 32 bytes is cut off.
void pdf_encryption_pad(const std::string &password, uint8_t padded[PDF_PADDEDSIZE]) {
  const size_t used = std::min<size_t>(password.size(), PDF_PADDEDSIZE);
  std::memcpy(padded, password.data(), used);
  std::memcpy(padded + used, kPadding, PDF_PADDEDSIZE - used);
}

int32_t pdf_encryption_begin(PDFWriter *writer) {
  // Made before the encryption test because unencrypted files carry it too, and the file key
  // depends on it.
  makeIdentifier(writer);
  if (writer->encryption == PDFENCRYPT_NONE) return 1;
  // All permissions granted, with the two lowest bits zero as the standard demands. Forbidding
  // print clears 0x804 and leaves 0xFFFFF7F8, written as -2056.
  uint32_t permissions = 0xFFFFFFFCu;
  if (writer->noprint) permissions &= ~kNoPrint;
  if (writer->noedit) permissions &= ~kNoEdit;
  if (writer->nocopy) permissions &= ~kNoCopy;
  if (writer->noform) permissions &= ~kNoForm;
  writer->permissions = static_cast<int32_t>(permissions);
  writer->encrypt = pdf_createobj(writer);
  uint8_t owner[PDF_PADDEDSIZE], user[PDF_PADDEDSIZE];
  pdf_encryption_pad(writer->ownerpassword, owner);
  pdf_encryption_pad(writer->userpassword, user);
  // The order matters: the file key hashes O and the permissions, and U is encrypted with the file
  // key. The passwords can be wiped only after all three.
  makeO(writer, owner, user);
  makeFileKey(writer, user);
  makeU(writer);
  wipeBytes(owner, sizeof owner);
  wipeBytes(user, sizeof user);
  wipe(writer->ownerpassword);
  wipe(writer->userpassword);
  return 1;
}

int32_t pdf_encryption_write(PDFWriter *writer) {
  if (!writer->encrypt) return 1;
  const bool strong = writer->encryption == PDFENCRYPT_RC4_128;
  pdf_beginobj(writer, writer->encrypt, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, "/Filter /Standard");
  pdf_writeline(writer, strong ? "/R 3" : "/R 2");
  pdf_writeline(writer, strong ? "/V 2" : "/V 1");
  if (strong) pdf_writeline(writer, "/Length 128");
  // O and U go out as plain hex through the ordinary line writer, since a reader needs them before
  // it has any key.
  pdf_writeline(writer, ("/O <" + hexOf(writer->O, 32) + ">").c_str());
  pdf_writeline(writer, ("/U <" + hexOf(writer->U, 32) + ">").c_str());
  pdf_writelinef(writer, "/P %d", static_cast<int>(writer->permissions));
  pdf_endobj(writer, writer->encrypt, PDFOBJ_DICTIONARY);
  return 1;
}

int32_t pdf_encryption_trailer(PDFWriter *writer) {
  if (writer->encrypt)
    pdf_writelinef(writer, "/Encrypt %u %u R", writer->encrypt->number,
                   static_cast<uint32_t>(writer->encrypt->generation));
  return 1;
}

// Nothing of the passwords or keys outlives the export, whether or not it
// got as far as making them.
int32_t pdf_encryption_end(PDFWriter *writer) {
  wipe(writer->ownerpassword);
  wipe(writer->userpassword);
  // After this no object key can be derived, so every encrypted string and stream must already be
  // written.
  wipeBytes(writer->filekey, sizeof writer->filekey);
  return 1;
}

// Gives each object its own key by hashing the file key with the low three bytes of its number and
// two of its generation, lowest first: object 300, generation 0 adds 2C 01 00 00 00. A missing
// object counts as number 0.
uint32_t pdf_encryption_objectkey(PDFWriter *writer, const PDFObjectRef *object, uint8_t key[16]) {
  const uint32_t length = keyLength(writer);
  uint8_t material[21];
  std::memcpy(material, writer->filekey, length);
  const uint32_t number = object ? object->number : 0;
  const uint32_t generation = object ? object->generation : 0;
  material[length] = static_cast<uint8_t>(number);
  material[length + 1] = static_cast<uint8_t>(number >> 8);
  material[length + 2] = static_cast<uint8_t>(number >> 16);
  material[length + 3] = static_cast<uint8_t>(generation);
  material[length + 4] = static_cast<uint8_t>(generation >> 8);
  md5_buffer(material, length + 5, key);
  wipeBytes(material, sizeof material);
  // The usable length is the file key's plus 5, capped at the digest's 16: 10 for 40-bit keys, 16
  // for 128-bit ones. All 16 bytes of key are written either way, so the caller must use the
  // returned length.
  return length == 16 ? 16 : 10;
}
