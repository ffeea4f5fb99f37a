// A subframe of the test page: it gets no bridge, and a request it posts to the host
// directly, with a guessed key, must be refused.
window.frameOutcome = (async () => {
  const outcome = { bridge: typeof window.__QUANDREL__ };
  try {
    const text = JSON.stringify(["0".repeat(64), "record", { from: "subframe" }]);
    await window.webkit.messageHandlers.quandrel.postMessage(text);
    outcome.answer = "resolved";
  } catch (error) {
    outcome.answer = "rejected: " + error.message;
  }
  return outcome;
})();
