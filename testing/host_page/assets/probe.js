// Does nothing but count its loads: the window tests load it to see which paths are served.
window.probeLoads = (window.probeLoads || 0) + 1;
