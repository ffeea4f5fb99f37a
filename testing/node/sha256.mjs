// Prints the base64 SHA-256 digest of a file (node's own crypto): the independent check
// of the hash that the content-security policy names.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";

process.stdout.write(createHash("sha256").update(readFileSync(process.argv[2])).digest("base64"));
