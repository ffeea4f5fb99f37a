import type { ReactNode } from "react";

/** A titled section of a screen, with an optional aside at the right of its head. */
export function Block({
  title,
  aside,
  children,
}: {
  title: ReactNode;
  aside?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <section className="block">
      <header className="block-head">
        <h2>{title}</h2>
        {aside}
      </header>
      {children}
    </section>
  );
}
