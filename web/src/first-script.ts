// Marks when the page's first script runs (read by the start-up benchmark).
performance.mark('quorvel:first-script');
export {};
