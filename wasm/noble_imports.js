// Opens the module's file: the audited primitives of the crypto seam
// (storage/crypto_web.cpp), copied beside the module under noble/ by scripts/build-web.
import { sha256 as zelmoraSha256, sha384 as zelmoraSha384 } from './noble/sha2.js';
import { pbkdf2 as zelmoraPbkdf2 } from './noble/pbkdf2.js';
import { randomBytes as zelmoraRandomBytes } from './noble/utils.js';

const zelmoraCrypto = {
  randomBytes: (n) => zelmoraRandomBytes(n),
  sha384: (bytes) => zelmoraSha384(bytes),
  pbkdf2Sha256: (password, salt, c, dkLen) => zelmoraPbkdf2(zelmoraSha256, password, salt, { c, dkLen }),
};
