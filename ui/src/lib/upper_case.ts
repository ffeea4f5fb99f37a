// Upper-casing a text as it is typed, with the caret (or selection) kept where the user
// was: the offsets move with what upper-casing does to the text before them, since a
// letter may become two ("ß" → "SS").

export interface TextWithSelection {
  text: string;
  start: number;
  end: number;
}

/** `text` upper-cased, with the selection [start, end] (UTF-16 offsets into `text`) moved
 *  to the same places in the new text. */
export function upperCased({ text, start, end }: TextWithSelection): TextWithSelection {
  const at = (offset: number) => text.slice(0, offset).toUpperCase().length;
  return { text: text.toUpperCase(), start: at(start), end: at(end) };
}
