/** A failure's sentence, shown only while there is one. The sentence is always rendered as
 *  text: back-end and vendor texts (a proxy's HTML page, a hand-edited strategy name) never
 *  become markup. */
export function ErrorLine({ error }: { error: string | null }) {
  return error === null ? null : <p className="error">{error}</p>;
}
