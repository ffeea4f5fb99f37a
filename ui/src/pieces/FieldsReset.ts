import { createContext } from "react";

/** A value a screen replaces whenever it replaces what its number fields edit from outside
 *  them: a new or opened strategy, a default that arrived late. Every field inside then
 *  shows its value again instead of what was typed, even where the value is the same (text
 *  that was not used, "abc" or a 0 below a minimum of 1, goes). An edit in one field leaves
 *  what the others show alone. Outside a provider a field follows only its own value. */
export const FieldsReset = createContext<unknown>(undefined);
