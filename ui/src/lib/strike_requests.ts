// The legs waiting for their default absolute strike. Choosing "strike price" asks the back
// end for the loaded chain's spot, and the answer may come after further edits: it applies
// only while that choice is still the leg's latest, and never after the legs were
// renumbered (a leg removed) or the strategy replaced, when the index may name another leg.

export class StrikeRequests {
  private latest = new Map<number, number>();
  private next = 1;

  /** "strike price" was chosen for leg `leg`: any earlier request of that leg is void.
   *  Returns the new request's token. */
  begin(leg: number): number {
    const token = this.next++;
    this.latest.set(leg, token);
    return token;
  }

  /** The answer of request `token` may still apply to leg `leg`; consumes the request. */
  settle(leg: number, token: number): boolean {
    if (this.latest.get(leg) !== token) return false;
    this.latest.delete(leg);
    return true;
  }

  /** Another mode was chosen for leg `leg`: its request, if any, is void. */
  cancel(leg: number): void {
    this.latest.delete(leg);
  }

  /** Voids every request (the legs were renumbered or the strategy replaced). */
  clear(): void {
    this.latest.clear();
  }
}
