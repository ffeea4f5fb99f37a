// The shared layout pieces and input fields every screen is built from.
export { Block } from "./Block";
export { Brand, BrandMark } from "./Brand";
export { ErrorLine } from "./ErrorLine";
export { FactsList, type Fact } from "./FactsList";
export { LabelledField } from "./LabelledField";
export { Note } from "./Note";
export { NumberField } from "./NumberField";
export { OptionalNumberField } from "./OptionalNumberField";
export { OptionalTextField } from "./OptionalTextField";
export { Section } from "./Section";
export { StatusLine, type Tone } from "./StatusLine";
export { Strip } from "./Strip";
export { Toolbar } from "./Toolbar";
