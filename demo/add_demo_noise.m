## noisy = add_demo_noise (I, amount)
##
## I with Gaussian noise of standard deviation AMOUNT added to every value of
## every channel, from a fixed seed (every run adds the same noise) and not
## clipped, so that the noise is exactly what was asked for.
function noisy = add_demo_noise (I, amount)
  state = randn ("state");
  randn ("state", 20261222);
  noisy = I + amount * randn (size (I));
  randn ("state", state);
endfunction
