import type { ReactNode } from "react";
import { FactsList, type Fact } from "./FactsList";

/** A screen's header: the title, its facts and its action in one row, then the children
 *  (a facts list among them gets a line above it). A title too long for the row is cut
 *  with an ellipsis and shows whole on hover. */
export function Strip({
  title,
  facts,
  action,
  children,
}: {
  title: ReactNode;
  facts?: readonly Fact[];
  action?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <div className="strip">
      <div className="strip-head">
        <h1 className="strip-title" title={typeof title === "string" ? title : undefined}>
          {title}
        </h1>
        {facts && <FactsList items={facts} />}
        {action}
      </div>
      {children}
    </div>
  );
}
