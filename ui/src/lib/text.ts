// The three text operations every error sentence is made of.

/** Trimmed, first character upper-cased, "." added unless it ends in ".", "!" or "?".
 *  An empty text stays empty. */
export function sentence(text: string): string {
  const t = text.trim();
  if (t === "") return "";
  const s = t.charAt(0).toUpperCase() + t.slice(1);
  return /[.!?]$/.test(s) ? s : s + ".";
}

/** A value as text: strings as they are, numbers as their shortest decimal text, nothing
 *  (null, undefined) as the empty text, and anything else as its JSON text (never
 *  "[object Object]"). */
export function textOf(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean" || typeof value === "bigint") {
    return String(value);
  }
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

/** The member `name` of an object as text; the empty text for a missing or null member, or
 *  when the value is not an object. */
export function memberText(value: unknown, name: string): string {
  if (!isObject(value) || !Object.hasOwn(value, name)) return "";
  return textOf(value[name]);
}
