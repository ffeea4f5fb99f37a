// The window tests' page script: records every refusal of the content-security policy and
// marks this page load, so a test sees whether the page was reloaded or navigated away.
window.violations = [];
document.addEventListener("securitypolicyviolation", (e) => {
  window.violations.push(e.violatedDirective + " " + e.blockedURI);
  window.policy = e.originalPolicy;
});
window.pageLoad = String(Math.random()).slice(2);
window.received = [];
document.addEventListener("DOMContentLoaded", () => {
  document.getElementById("bridge").textContent = window.__QUANDREL__
    ? "The bridge is present."
    : "There is no bridge.";
});
